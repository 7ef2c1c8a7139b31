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

# The Windows DLLs the programs call that are not among the system's KnownDLLs are imported on
# first call (delay-loaded), as the targets tovrin_delay_<dll>: a load-time import would be looked
# for in the program's own folder before main() can restrict the search to System32, and the
# installer runs from wherever it was downloaded, beside whatever else was. Each .def in
# cmake/delay-load lists the functions called; a new one is added there.
if(CMAKE_CROSSCOMPILING AND WIN32)
  find_program(TOVRIN_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
  foreach(dll iphlpapi wininet wlanapi version)
    set(def "${CMAKE_SOURCE_DIR}/cmake/delay-load/${dll}.def")
    set(lib "${CMAKE_BINARY_DIR}/delay-load/lib${dll}_delay.a")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/delay-load")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${def}")
    execute_process(
      COMMAND "${TOVRIN_DLLTOOL}" --input-def "${def}" --dllname "${dll}.dll"
              --output-delaylib "${lib}"
      RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "dlltool could not make the delay-load library for ${dll}.dll")
    endif()
    add_library(tovrin_delay_${dll} INTERFACE)
    target_link_libraries(tovrin_delay_${dll} INTERFACE "${lib}")
  endforeach()
endif()

# Warnings are errors in our own code; third-party headers come in as system headers and are
# not judged. TOVRIN_WERROR=OFF only for trying a compiler the code has not met yet.
option(TOVRIN_WERROR "Treat warnings in the project's own code as errors" ON)
function(tovrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wpedantic
    -Wno-missing-field-initializers)
  if(TOVRIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang flags g++ 12's own std::stable_sort (std::get_temporary_buffer) in C++23.
    target_compile_options(${target} PRIVATE -Wno-deprecated-declarations)
  endif()
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A unity build includes each source into a batch file, where g++ takes a class that holds a
    # type from the source's anonymous namespace for one declared in a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Builds without the GTK window and its tests (the sanitizer build: WebKitGTK's processes and
# GTK's own allocations are not ours to judge), without benchmarks, or with fuzz targets.
option(TOVRIN_GTK "Build the GTK window host, the app and their tests (Linux)" ON)
option(TOVRIN_BENCHMARKS "Build the benchmark programs" ON)
option(TOVRIN_FUZZ "Build the libFuzzer targets (clang) and give each a short run in ctest" OFF)
set(TOVRIN_FUZZ_SMOKE_SECONDS 3 CACHE STRING "Seconds each fuzz target runs under ctest")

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

# Benchmark programs are not run by ctest, so a plain build (and `make test`) skips them:
#   cmake --build --preset linux --target benchmarks
add_custom_target(benchmarks)
function(tovrin_benchmark_program target)
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  add_dependencies(benchmarks ${target})
endfunction()

# tovrin_benchmark(NAME name SOURCES ... LIBS ...): Google Benchmark program, built on Linux only.
function(tovrin_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(WIN32 OR NOT benchmark_FOUND OR NOT TOVRIN_BENCHMARKS)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  tovrin_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} tovrin_testing benchmark::benchmark Threads::Threads)
  tovrin_benchmark_program(${B_NAME})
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
  # Each embedded file names its bytes kData; it is compiled on its own in a unity build.
  set_source_files_properties("${out}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tovrin_fuzz(NAME name SOURCES ... LIBS ... CORPUS folder): a libFuzzer target, built only with
# TOVRIN_FUZZ. ctest runs it for TOVRIN_FUZZ_SMOKE_SECONDS from its seed corpus; `make fuzz`
# (scripts/fuzz) runs it longer. New inputs go to the build folder, never to the seed folder.
function(tovrin_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT TOVRIN_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  tovrin_warnings(${F_NAME})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  get_filename_component(seeds "${F_CORPUS}" ABSOLUTE)
  set(work "${CMAKE_BINARY_DIR}/fuzz/work/${F_NAME}")
  file(MAKE_DIRECTORY "${work}/corpus" "${work}/artifacts")
  # One line per target for scripts/fuzz: name, program, seed folder.
  set_property(GLOBAL APPEND PROPERTY TOVRIN_FUZZ_TARGETS "${F_NAME}|$<TARGET_FILE:${F_NAME}>|${seeds}")
  add_test(NAME ${F_NAME}
    COMMAND $<TARGET_FILE:${F_NAME}> -max_total_time=${TOVRIN_FUZZ_SMOKE_SECONDS} -timeout=10
      -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=${work}/artifacts/"
      "${work}/corpus" "${seeds}")
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

# Writes build/<preset>/fuzz/targets.txt (name|program|seed folder per line) for scripts/fuzz.
function(tovrin_fuzz_list)
  get_property(targets GLOBAL PROPERTY TOVRIN_FUZZ_TARGETS)
  if(NOT targets)
    return()
  endif()
  list(JOIN targets "\n" text)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz/targets.txt" CONTENT "${text}\n")
endfunction()
