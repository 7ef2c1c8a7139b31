include_guard(GLOBAL)

set(TOVRIN_TEST_RESULTS "${CMAKE_BINARY_DIR}/test-results")
file(MAKE_DIRECTORY "${TOVRIN_TEST_RESULTS}")

if(CMAKE_CROSSCOMPILING AND WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/cmake/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
  # Wine sees the Unix file system as drive Z:.
  set(TOVRIN_RESULTS_ARG_PREFIX "Z:")
else()
  set(TOVRIN_RESULTS_ARG_PREFIX "")
endif()

function(tovrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# Starts the Wine prefix's server, services and desktop before the first Windows test and stops
# them after the last (see wine-run.sh), so no Wine process outlives ctest or holds its output open.
function(tovrin_wine_fixture)
  get_property(done GLOBAL PROPERTY TOVRIN_WINE_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY TOVRIN_WINE_FIXTURE TRUE)
  add_test(NAME wine_up COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --up $<TARGET_FILE:wine_desktop>)
  add_test(NAME wine_down COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --down)
  set_tests_properties(wine_up PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_down PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)
endfunction()

# tovrin_test(NAME name SOURCES ... LIBS ... [ENV var=value ...])
# One GoogleTest program, run by ctest as one test that writes a JUnit XML report.
function(tovrin_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  tovrin_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tovrin_testing GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${T_NAME}
    COMMAND ${T_NAME} "--gtest_output=xml:${TOVRIN_RESULTS_ARG_PREFIX}${TOVRIN_TEST_RESULTS}/${T_NAME}.xml"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    tovrin_wine_fixture()
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
  if(T_ENV)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# tovrin_benchmark(NAME name SOURCES ... LIBS ...): Google Benchmark program, built on Linux only, not run by ctest.
function(tovrin_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(WIN32 OR NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  tovrin_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} tovrin_testing benchmark::benchmark Threads::Threads)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# tovrin_embed(target NAME symbol FILE path): compiles the file's bytes into the target as
#   std::string_view symbol()  (in namespace tovrin::embedded).
function(tovrin_embed target)
  cmake_parse_arguments(E "" "NAME;FILE" "" ${ARGN})
  get_filename_component(abs "${E_FILE}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${E_NAME}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DNAME=${E_NAME} -P "${CMAKE_SOURCE_DIR}/cmake/embed.cmake"
    DEPENDS "${abs}" "${CMAKE_SOURCE_DIR}/cmake/embed.cmake"
    COMMENT "Embedding ${E_FILE}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
