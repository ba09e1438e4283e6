# harvelo_add_gtest(NAME SOURCES files... LIBS libs...)
#   A GoogleTest executable in build/tests/, its tests registered one by one with ctest.
# harvelo_add_qttest(NAME SOURCES files... LIBS libs...)
#   A Qt Test executable run on the offscreen platform.
# harvelo_add_benchmark(NAME files...)
#   A benchmark program of scripts/bench/: built only when a benchmark asks for its target, into build/bench/,
#   never run by ctest.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
include(GoogleTest)

function(harvelo_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE harvelo_test_support ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HARVELO_TEST_OUTPUT_DIRECTORY})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

function(harvelo_add_qttest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${HARVELO_TEST_OUTPUT_DIRECTORY})
  target_link_libraries(${name} PRIVATE harvelo_test_support ${ARG_LIBS} Qt6::Test Qt6::Widgets)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;HARVELO_SOURCE_DIR=${PROJECT_SOURCE_DIR};HARVELO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;HARVELO_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts")
endfunction()

function(harvelo_add_benchmark name)
  add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
