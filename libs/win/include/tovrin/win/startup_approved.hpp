#pragma once

// The StartupApproved switch of a Run value in the registry; the bytes and the rule for reading
// them are base/startup_approved.hpp's. `approved_key` is the path under `root` (normally
// base::kStartupApprovedRunKey; tests use keys of their own).
#include <windows.h>

#include <cstdint>
#include <expected>
#include <string_view>

namespace tovrin::win {

// Whether the switch leaves the entry on: no key or no value is on; other failures are errors.
[[nodiscard]] std::expected<bool, LSTATUS> read_startup_approved(HKEY root,
                                                                 std::wstring_view approved_key,
                                                                 std::wstring_view name);

// Writes the switch, creating the key when there is none; switching off stamps `filetime_now`.
[[nodiscard]] std::expected<void, LSTATUS> write_startup_approved(HKEY root,
                                                                  std::wstring_view approved_key,
                                                                  std::wstring_view name,
                                                                  bool enabled,
                                                                  std::int64_t filetime_now);

// Removes the switch; one that is not there is no error.
[[nodiscard]] std::expected<void, LSTATUS> delete_startup_approved(HKEY root,
                                                                   std::wstring_view approved_key,
                                                                   std::wstring_view name);

}  // namespace tovrin::win
