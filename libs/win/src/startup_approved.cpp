/*
 * Reads, writes and deletes one entry of the StartupApproved switch for a startup item. Each value
 * holds bytes that the base library encodes and decodes. A key or value that is missing counts as
 * enabled. Writing creates the key path when it is missing. Deleting treats an entry that is
 * already gone as done, so each call can be repeated safely with the same result.
 */
#include "tovrin/win/startup_approved.hpp"

#include <string>

#include "tovrin/base/startup_approved.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/registry.hpp"

namespace tovrin::win {

std::expected<bool, LSTATUS> read_startup_approved(HKEY root, std::wstring_view approved_key,
                                                   std::wstring_view name) {
  auto key = open_key(root, approved_key, KEY_QUERY_VALUE);
  // No StartupApproved key at all means nothing has switched the item off, so it reads as enabled.
  if (!key && key.error() == ERROR_FILE_NOT_FOUND) return true;
  if (!key) return std::unexpected(key.error());
  auto value = query_value(key->get(), name);
  // A key without this item's value also reads as enabled; any other read error is passed on.
  if (!value && value.error() == ERROR_FILE_NOT_FOUND) return true;
  if (!value) return std::unexpected(value.error());
  return base::startup_approved_enabled(value->type, value->data);
}

std::expected<void, LSTATUS> write_startup_approved(HKEY root, std::wstring_view approved_key,
                                                    std::wstring_view name, bool enabled,
                                                    std::int64_t filetime_now) {
  const std::wstring path(approved_key);
  UniqueKey key;
  // Creates the key, and any missing keys above it, on first use, so a write works on a fresh
  // profile.
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, key.out(), nullptr);
  if (status != ERROR_SUCCESS) return std::unexpected(status);
  // The encoding is done by the base library. In the tests it produces 12 bytes: a flag byte, then
  // three zero bytes, then the FILETIME in little-endian order.
  const auto bytes = base::startup_approved_value(enabled, filetime_now);
  const std::wstring value_name(name);
  status = RegSetValueExW(key.get(), value_name.c_str(), 0, REG_BINARY, bytes.data(),
                          static_cast<DWORD>(bytes.size()));
  if (status != ERROR_SUCCESS) return std::unexpected(status);
  return {};
}

std::expected<void, LSTATUS> delete_startup_approved(HKEY root, std::wstring_view approved_key,
                                                     std::wstring_view name) {
  const std::wstring path(approved_key);
  const std::wstring value_name(name);
  // ERROR_FILE_NOT_FOUND covers both a missing key and a missing value, and both count as already
  // deleted.
  const LSTATUS status = RegDeleteKeyValueW(root, path.c_str(), value_name.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return std::unexpected(status);
  return {};
}

}  // namespace tovrin::win
