# Everything the program shows that is not code, compiled into orva_sender_core as four
# resource trees (fonts, UI images, licence texts, translations) that the theme and the
# language code register by name. Included from sender/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
set(sender_res ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(sender_res_out ${CMAKE_CURRENT_BINARY_DIR}/resources)

qt_add_resources(orva_sender_core sender_fonts PREFIX /fonts BASE ${sender_res}/fonts
  FILES ${sender_res}/fonts/NotoSansKR-Regular.otf ${sender_res}/fonts/NotoSansKR-Bold.otf
        ${sender_res}/fonts/NotoSansKR-OFL.txt)

# The tick of a checked check box, painted at build time at 1x and 2x.
add_executable(orva-make-check-image ${sender_res}/tools/make-check-image.cpp)
orva_warnings(orva-make-check-image)
target_link_libraries(orva-make-check-image PRIVATE Qt6::Gui)
add_custom_command(OUTPUT ${sender_res_out}/ui/check.png ${sender_res_out}/ui/check@2x.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sender_res_out}/ui
  COMMAND orva-make-check-image 12 ${sender_res_out}/ui/check.png 24 ${sender_res_out}/ui/check@2x.png
  DEPENDS orva-make-check-image VERBATIM)
qt_add_resources(orva_sender_core sender_ui PREFIX /ui BASE ${sender_res_out}/ui
  FILES ${sender_res_out}/ui/check.png ${sender_res_out}/ui/check@2x.png)

# GPL-3 and LGPL-3 as the system states them; OMT's licence and our note are ours.
foreach(licence GPL-3 LGPL-3)
  if(NOT EXISTS /usr/share/common-licenses/${licence})
    message(FATAL_ERROR "/usr/share/common-licenses/${licence} is missing (Debian's base-files)")
  endif()
  configure_file(/usr/share/common-licenses/${licence} ${sender_res_out}/licenses/${licence}.0.txt COPYONLY)
endforeach()
configure_file(${sender_res}/licenses/OMT-LICENSE.txt ${sender_res_out}/licenses/OMT-LICENSE.txt COPYONLY)
qt_add_resources(orva_sender_core sender_licenses PREFIX /licenses BASE ${sender_res_out}/licenses
  FILES ${sender_res_out}/licenses/OMT-LICENSE.txt ${sender_res_out}/licenses/LGPL-3.0.txt
        ${sender_res_out}/licenses/GPL-3.0.txt)

# Translations: .ts sources to .qm at build time.
set(sender_languages de en es fr ja zh_CN)
list(TRANSFORM sender_languages REPLACE "(.+)" "${sender_res}/i18n/sender_\\1.ts" OUTPUT_VARIABLE sender_ts_files)
set_source_files_properties(${sender_ts_files} PROPERTIES OUTPUT_LOCATION ${sender_res_out}/i18n)
qt_add_lrelease(orva_sender_core TS_FILES ${sender_ts_files} QM_FILES_OUTPUT_VARIABLE sender_qm_files)
qt_add_resources(orva_sender_core sender_i18n PREFIX /i18n BASE ${sender_res_out}/i18n FILES ${sender_qm_files})
