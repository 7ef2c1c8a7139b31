// Autostart on Windows: a value under the user's Run key, and Task Manager's switch for it.
#include <fmt/format.h>

#include <tovrin/webhost/plugins.hpp>

#include "tovrin/base/command_line.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/startup_approved.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/startup_approved.hpp"
#include "tovrin/win/system_time.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::webhost {
namespace {

std::string registry_error(LSTATUS status) {
  return win::system_error_text(static_cast<DWORD>(status));
}

// Whether the user left the entry switched on in Task Manager's Startup page (or Settings' Startup
// apps).
std::expected<bool, std::string> approved(const std::wstring& name) {
  auto on = win::read_startup_approved(HKEY_CURRENT_USER, base::kStartupApprovedRunKey, name);
  if (!on) return std::unexpected(registry_error(on.error()));
  return *on;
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
    LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, base::kRunKey, 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, key.out(), nullptr);
    if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
    s = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  }
  // Switched off in Task Manager earlier: turning it on here is the user's newer choice.
  TOVRIN_TRY(on, approved(name));
  if (!*on) {
    auto on_now = win::write_startup_approved(HKEY_CURRENT_USER, base::kStartupApprovedRunKey, name,
                                              true, win::system_filetime_now());
    if (!on_now) return std::unexpected(registry_error(on_now.error()));
  }
  return {};
}

std::expected<void, std::string> autostart_disable(const std::string& name) {
  auto key = win::open_key(HKEY_CURRENT_USER, base::kRunKey, KEY_SET_VALUE);
  if (!key && key.error() == ERROR_FILE_NOT_FOUND) return {};
  if (!key) return std::unexpected(registry_error(key.error()));
  const auto wide = win::to_wide(name);
  LSTATUS s = RegDeleteValueW(key->get(), wide.c_str());
  if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return std::unexpected(registry_error(s));
  // Task Manager's switch for the entry goes with it.
  auto removed =
      win::delete_startup_approved(HKEY_CURRENT_USER, base::kStartupApprovedRunKey, wide);
  if (!removed) return std::unexpected(registry_error(removed.error()));
  return {};
}

std::expected<bool, std::string> autostart_is_enabled(const std::string& name) {
  DWORD size = 0;
  const auto wide = win::to_wide(name);
  const LSTATUS s =
      RegGetValueW(HKEY_CURRENT_USER, base::kRunKey, wide.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
  if (s == ERROR_FILE_NOT_FOUND) return false;
  if (s != ERROR_SUCCESS) return std::unexpected(registry_error(s));
  // The Run value alone does not start it: the user may have switched it off in Task Manager.
  return approved(wide);
}

}  // namespace tovrin::webhost
