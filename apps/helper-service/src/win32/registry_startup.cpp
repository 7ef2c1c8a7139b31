#include "registry_startup.hpp"

#include "tovrin/win/handle.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

using win::system_error_text;
using win::to_wide;
using win::UniqueKey;

std::uint64_t system_filetime_now() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

namespace {

HKEY root_of(const StartupKeys& keys) {
  return keys.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// NotFound unless the Run key has a value of that name of a standard type; its data is not
// looked at.
PlatformResult<void> check_listed(const StartupKeys& keys, const std::string& name,
                                  const std::wstring& value_name) {
  auto run = win::open_key(root_of(keys), keys.run, KEY_READ);
  if (!run) return std::unexpected(PlatformError::not_found(name));
  DWORD type = 0;
  LSTATUS read = RegQueryValueExW(run->get(), value_name.c_str(), nullptr, &type, nullptr, nullptr);
  if (read != ERROR_SUCCESS || type >= 12) return std::unexpected(PlatformError::not_found(name));
  return {};
}

}  // namespace

PlatformResult<void> RegistryStartup::set(const std::string& name, bool enabled) {
  std::wstring value_name = to_wide(name);
  if (auto listed = check_listed(keys_, name, value_name); !listed) return listed;
  UniqueKey approved;
  LSTATUS created =
      RegCreateKeyExW(root_of(keys_), keys_.approved.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, approved.out(), nullptr);
  if (created != ERROR_SUCCESS) {
    return std::unexpected(PlatformError::os(system_error_text(static_cast<DWORD>(created))));
  }
  auto bytes = startup_state_bytes(enabled, enabled ? 0 : now_());
  LSTATUS written = RegSetValueExW(approved.get(), value_name.c_str(), 0, REG_BINARY, bytes.data(),
                                   static_cast<DWORD>(bytes.size()));
  if (written != ERROR_SUCCESS) {
    return std::unexpected(PlatformError::os(system_error_text(static_cast<DWORD>(written))));
  }
  return {};
}

PlatformResult<bool> RegistryStartup::enabled(const std::string& name) {
  std::wstring value_name = to_wide(name);
  if (auto listed = check_listed(keys_, name, value_name); !listed) {
    return std::unexpected(listed.error());
  }
  auto approved = win::open_key(root_of(keys_), keys_.approved, KEY_READ);
  if (!approved && approved.error() == ERROR_FILE_NOT_FOUND) return true;
  if (!approved) {
    return std::unexpected(
        PlatformError::os(system_error_text(static_cast<DWORD>(approved.error()))));
  }
  auto value = win::query_value(approved->get(), value_name);
  if (!value && value.error() == ERROR_FILE_NOT_FOUND) return true;
  if (!value) {
    return std::unexpected(PlatformError::os(system_error_text(static_cast<DWORD>(value.error()))));
  }
  return value->data.empty() || (value->data[0] & 1) == 0;
}

}  // namespace tovrin::service
