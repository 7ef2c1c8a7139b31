# Third-party libraries. On Linux they come from Debian's -dev packages; on Windows from the
# prefix that scripts/windows-deps builds from Debian's sources (TOVRIN_WINDEPS).
include_guard(GLOBAL)

if(WIN32)
  if(NOT TOVRIN_WINDEPS)
    set(TOVRIN_WINDEPS "$ENV{HOME}/.cache/tovrin/windeps")
  endif()
  if(NOT EXISTS "${TOVRIN_WINDEPS}/lib")
    message(FATAL_ERROR "Windows dependencies not found in ${TOVRIN_WINDEPS}; run scripts/windows-deps")
  endif()
  list(PREPEND CMAKE_PREFIX_PATH "${TOVRIN_WINDEPS}")
  list(PREPEND CMAKE_FIND_ROOT_PATH "${TOVRIN_WINDEPS}")

  # Header-only libraries, used from Debian's own headers through a folder that holds only them.
  add_library(tovrin_header_only INTERFACE)
  target_include_directories(tovrin_header_only SYSTEM INTERFACE "${TOVRIN_WINDEPS}/header-only")
  add_library(nlohmann_json::nlohmann_json ALIAS tovrin_header_only)
  # fmt compiled once (fmt_library.cpp) rather than as headers only, which would compile its core
  # into every file that formats.
  add_library(tovrin_fmt STATIC "${CMAKE_CURRENT_LIST_DIR}/fmt_library.cpp")
  target_link_libraries(tovrin_fmt PUBLIC tovrin_header_only)
  add_library(fmt::fmt ALIAS tovrin_fmt)

  set(CMAKE_THREAD_PREFER_PTHREAD ON)
else()
  find_package(nlohmann_json 3.11 REQUIRED)
  find_package(fmt REQUIRED)
  find_package(PkgConfig REQUIRED)
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(yaml-cpp REQUIRED)
# yaml-cpp 0.7 (Debian's, and ours built from it) exports a bare `yaml-cpp` target; later releases
# call it yaml-cpp::yaml-cpp. Code links yaml-cpp::yaml-cpp on both builds.
if(NOT TARGET yaml-cpp::yaml-cpp)
  set_property(TARGET yaml-cpp PROPERTY IMPORTED_GLOBAL TRUE)
  add_library(yaml-cpp::yaml-cpp ALIAS yaml-cpp)
endif()
find_package(SQLite3 REQUIRED)

find_path(UTF8PROC_INCLUDE_DIR utf8proc.h REQUIRED)
find_library(UTF8PROC_LIBRARY NAMES utf8proc REQUIRED)
add_library(utf8proc::utf8proc UNKNOWN IMPORTED)
set_target_properties(utf8proc::utf8proc PROPERTIES
  IMPORTED_LOCATION "${UTF8PROC_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${UTF8PROC_INCLUDE_DIR}")
if(WIN32)
  set_property(TARGET utf8proc::utf8proc PROPERTY INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)
endif()

if(NOT WIN32)
  find_package(benchmark QUIET)
endif()
