#pragma once

// How registry data is read as text or as a number, apart from the registry calls themselves.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tovrin::base {

// Registry value types and the error codes the readers refuse with, as Windows numbers them.
namespace reg_type {
constexpr std::uint32_t none = 0, sz = 1, expand_sz = 2, binary = 3, dword = 4,
                        dword_big_endian = 5, link = 6, multi_sz = 7, qword = 11;
}
constexpr std::uint32_t kErrorInvalidData = 13;
constexpr std::uint32_t kErrorBadFileType = 222;

// REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ; UTF-16 with invalid units replaced; all
// NULs at the end dropped and, in a REG_MULTI_SZ, the NULs between items turned into line feeds.
// Other types: kErrorBadFileType. An odd trailing byte is ignored.
[[nodiscard]] std::expected<std::string, std::uint32_t> registry_text(std::uint32_t type,
                                                                      std::string_view data);

// REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN, 4 bytes exactly (else kErrorInvalidData);
// other types: kErrorBadFileType.
[[nodiscard]] std::expected<std::uint32_t, std::uint32_t> registry_number(std::uint32_t type,
                                                                          std::string_view data);

// Whether two key or value names are one name to the registry, which compares names without case
// by its own upper-case table, UTF-16 unit by unit: "Vendor" is "VENDOR", "Телеграм" is
// "ТЕЛЕГРАМ"; a character beyond the Basic Multilingual Plane, two surrogate units there, only
// itself. Bytes that are not UTF-8 are compared as they are.
bool same_registry_name(std::string_view a, std::string_view b);

}  // namespace tovrin::base
