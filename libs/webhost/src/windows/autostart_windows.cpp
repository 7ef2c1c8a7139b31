// Autostart on Windows: a value under the user's Run key, and Task Manager's switch for it.
#include <fmt/format.h>

#include <tovrin/webhost/plugins.hpp>

#include "tovrin/base/command_line.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::webhost {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where Task Manager's Startup page (and Settings' Startup apps) keep the user's switch for each
// Run value: the first byte's lowest bit set means switched off; no value means on.
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// The switched-on state as Windows writes it: 02, then eleven zero bytes.
constexpr BYTE kApprovedOn[12] = {2};

std::string registry_error(LSTATUS status) {
  return win::system_error_text(static_cast<DWORD>(status));
}

// Whether the user left the entry switched on there.
std::expected<bool, std::string> approved(const std::wstring& name) {
  BYTE data[256] = {};
  DWORD size = sizeof data;
  const LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, name.c_str(), RRF_RT_REG_BINARY,
                                 nullptr, data, &size);
  if (s == ERROR_FILE_NOT_FOUND) return true;
  // A value of another type or size is none that Windows wrote: it does not switch anything off.
  if (s == ERROR_UNSUPPORTED_TYPE || s == ERROR_MORE_DATA) return true;
  if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  return size == 0 || (data[0] & 1) == 0;
}

}  // namespace

std::expected<std::filesystem::path, std::string> current_executable() {
  std::wstring path = win::own_executable_path();
  if (path.empty()) return std::unexpected(win::system_error_text(GetLastError()));
  return std::filesystem::path(std::move(path));
}

std::string autostart_command_line(const AutostartEntry& entry) {
  const auto u8 = entry.executable.u8string();
  std::string line = base::quote_command_line_arg(std::string(u8.begin(), u8.end()), true);
  for (const auto& a : entry.args) line += " " + base::quote_command_line_arg(a);
  return line;
}

std::expected<void, std::string> autostart_enable(const AutostartEntry& entry) {
  if (entry.name.empty()) return std::unexpected(std::string("invalid autostart name"));
  const auto name = win::to_wide(entry.name);
  const auto value = win::to_wide(autostart_command_line(entry));
  {
    win::UniqueKey key;
    LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                key.out(), nullptr);
    if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
    s = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  }
  // Switched off in Task Manager earlier: turning it on here is the user's newer choice.
  TOVRIN_TRY(on, approved(name));
  if (!*on) {
    const LSTATUS s = RegSetKeyValueW(HKEY_CURRENT_USER, kApprovedKey, name.c_str(), REG_BINARY,
                                      kApprovedOn, sizeof kApprovedOn);
    if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  }
  return {};
}

std::expected<void, std::string> autostart_disable(const std::string& name) {
  auto key = win::open_key(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
  if (!key && key.error() == ERROR_FILE_NOT_FOUND) return {};
  if (!key) return std::unexpected(registry_error(key.error()));
  const auto wide = win::to_wide(name);
  LSTATUS s = RegDeleteValueW(key->get(), wide.c_str());
  if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return std::unexpected(registry_error(s));
  // Task Manager's switch for the entry goes with it.
  s = RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovedKey, wide.c_str());
  if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return std::unexpected(registry_error(s));
  return {};
}

std::expected<bool, std::string> autostart_is_enabled(const std::string& name) {
  DWORD size = 0;
  const auto wide = win::to_wide(name);
  const LSTATUS s =
      RegGetValueW(HKEY_CURRENT_USER, kRunKey, wide.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
  if (s == ERROR_FILE_NOT_FOUND) return false;
  if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  // The Run value alone does not start it: the user may have switched it off in Task Manager.
  return approved(wide);
}

}  // namespace tovrin::webhost
