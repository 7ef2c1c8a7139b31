#include "startup_state.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

using win::system_error_text;
using win::to_wide;

std::uint64_t system_filetime_now() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

PlatformResult<void> set_machine_startup(const StartupKeys& keys, const std::string& name,
                                         bool enabled, const FiletimeClock& now) {
  HKEY root = keys.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  std::wstring value_name = to_wide(name);

  HKEY run = nullptr;
  if (RegOpenKeyExW(root, keys.run.c_str(), 0, KEY_READ, &run) != ERROR_SUCCESS) {
    return std::unexpected(PlatformError::not_found(name));
  }
  // Only the value's presence and type count; its data is not looked at.
  DWORD type = 0;
  LSTATUS read = RegQueryValueExW(run, value_name.c_str(), nullptr, &type, nullptr, nullptr);
  RegCloseKey(run);
  if (read != ERROR_SUCCESS || type >= 12) return std::unexpected(PlatformError::not_found(name));

  HKEY approved = nullptr;
  LSTATUS created =
      RegCreateKeyExW(root, keys.approved.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &approved, nullptr);
  if (created != ERROR_SUCCESS) {
    return std::unexpected(PlatformError::os(system_error_text(static_cast<DWORD>(created))));
  }
  auto bytes = startup_state_bytes(enabled, enabled ? 0 : now());
  LSTATUS written = RegSetValueExW(approved, value_name.c_str(), 0, REG_BINARY, bytes.data(),
                                   static_cast<DWORD>(bytes.size()));
  RegCloseKey(approved);
  if (written != ERROR_SUCCESS) {
    return std::unexpected(PlatformError::os(system_error_text(static_cast<DWORD>(written))));
  }
  return {};
}

}  // namespace tovrin::service
