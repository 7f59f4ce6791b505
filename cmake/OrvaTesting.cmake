# orva_add_gtest(NAME name SOURCES ... [LIBS ...] [QT_MAIN | XVFB_MAIN [XVFB_SCREENS ...]]
#                [LABELS ...] [PROPERTIES ...])
# One GoogleTest executable; each test case becomes one ctest entry.
# QT_MAIN links a main() that creates a QApplication on the offscreen platform first.
# XVFB_MAIN links one that starts a private Xvfb with jwm (screens as Xvfb takes them,
# 1920x1080x24 by default) and runs a QApplication on it.
function(orva_add_gtest)
  cmake_parse_arguments(T "QT_MAIN;XVFB_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;PROPERTIES;XVFB_SCREENS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  orva_warnings(${T_NAME})
  set(T_ENVIRONMENT)
  if(T_XVFB_MAIN)
    target_link_libraries(${T_NAME} PRIVATE orva_test_main_xvfb)
    if(T_XVFB_SCREENS)
      list(JOIN T_XVFB_SCREENS "," screens)
      set(T_ENVIRONMENT ENVIRONMENT "ORVA_TEST_XVFB_SCREENS=${screens}")
    endif()
  elseif(T_QT_MAIN)
    target_link_libraries(${T_NAME} PRIVATE orva_test_main_qt)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE GTest::gtest ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE ORVA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORVA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(T_LABEL_PROPERTY)
  if(T_LABELS)
    set(T_LABEL_PROPERTY LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_LABEL_PROPERTY} ${T_ENVIRONMENT} ${T_PROPERTIES})
endfunction()
