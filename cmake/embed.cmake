# Script mode: writes OUT, a C++ file holding the bytes of IN as tovrin::embedded::NAME().
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}" "// Generated from ${IN}; do not edit.
#include <cstddef>
#include <string_view>
namespace tovrin::embedded {
namespace {
constexpr unsigned char kData[] = {
${bytes}
0x00};
}  // namespace
std::string_view ${NAME}() { return {reinterpret_cast<const char*>(kData), ${size}}; }
}  // namespace tovrin::embedded
")
