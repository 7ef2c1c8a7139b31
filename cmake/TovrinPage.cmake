include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(TOVRIN_BROTLI brotli REQUIRED)

# tovrin_embed_page(target NAME symbol DIR folder)
# Compresses every file under the folder (a built page) with Brotli at build time and compiles a
# table of request path -> compressed bytes into the target, reachable as
#   #include "<symbol>.hpp"   ->   tovrin::webhost::AssetTable tovrin::embedded::<symbol>();
function(tovrin_embed_page target)
  cmake_parse_arguments(P "" "NAME;DIR" "" ${ARGN})
  get_filename_component(dir "${P_DIR}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "tovrin_embed_page: page folder ${dir} does not exist; build the page first")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_page")
  file(MAKE_DIRECTORY "${out}")
  set(script "${CMAKE_SOURCE_DIR}/cmake/embed_page.py")
  add_custom_command(
    OUTPUT "${out}/${P_NAME}.cpp" "${out}/${P_NAME}.hpp"
    COMMAND Python3::Interpreter "${script}" --dir "${dir}" --name ${P_NAME}
      --cpp "${out}/${P_NAME}.cpp" --hpp "${out}/${P_NAME}.hpp" --brotli "${TOVRIN_BROTLI}"
    DEPENDS ${files} "${script}"
    COMMENT "Compressing the page in ${P_DIR}")
  target_sources(${target} PRIVATE "${out}/${P_NAME}.cpp" "${out}/${P_NAME}.hpp")
  target_include_directories(${target} PRIVATE "${out}")
  # A table of bytes, compiled on its own in a unity build.
  set_source_files_properties("${out}/${P_NAME}.cpp" TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
