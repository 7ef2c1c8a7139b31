#pragma once

// Thin registry calls: every key an operation opens is closed by its UniqueKey; the root keys are
// used directly and never closed. Values are read whole and decoded by base/registry_value.hpp.
#include <windows.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "tovrin/win/handle.hpp"

namespace tovrin::win {

[[nodiscard]] std::expected<UniqueKey, LSTATUS> open_key(HKEY root, std::wstring_view path,
                                                         REGSAM access);

// Whether a walk over a key's values or subkeys by index is over: no more items, or the key was
// deleted under it (which answers every later index with ERROR_KEY_DELETED).
inline bool walk_ended(LSTATUS status) {
  return status == ERROR_NO_MORE_ITEMS || status == ERROR_KEY_DELETED;
}

struct RegValue {
  DWORD type = 0;
  std::string data;
};

// The whole value (the default value under the empty name), whatever its length.
[[nodiscard]] std::expected<RegValue, LSTATUS> query_value(HKEY key, std::wstring_view name);
// Read as text or as a number by the base::registry_text/registry_number rules; errors as
// Windows codes.
[[nodiscard]] std::expected<std::string, LSTATUS> read_text(HKEY key, std::wstring_view name);
[[nodiscard]] std::expected<std::uint32_t, LSTATUS> read_number(HKEY key, std::wstring_view name);

}  // namespace tovrin::win
