# Warnings for our own targets, and the sanitizer builds.
if(ORVA_SANITIZE AND ORVA_TSAN)
  message(FATAL_ERROR "ORVA_SANITIZE and ORVA_TSAN cannot be combined")
endif()

if(ORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Applied per target so that third-party code and generated moc files stay quiet.
function(orva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2)
endfunction()
