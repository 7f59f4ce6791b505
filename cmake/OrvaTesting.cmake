# orva_add_gtest(NAME name SOURCES ... [LIBS ...] [QT_MAIN] [LABELS ...] [PROPERTIES ...])
# One GoogleTest executable; each test case becomes one ctest entry.
# QT_MAIN links a main() that creates a QGuiApplication on the offscreen platform first.
function(orva_add_gtest)
  cmake_parse_arguments(T "QT_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  orva_warnings(${T_NAME})
  if(T_QT_MAIN)
    target_link_libraries(${T_NAME} PRIVATE orva_test_main_qt)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gmock ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE ORVA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORVA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ${T_PROPERTIES})
endfunction()
