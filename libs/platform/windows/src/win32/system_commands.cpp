// restart_computer, flush_dns, set_proxy_enabled and defender_quick_scan: a change or a tool
// run whose only answer is success or failure.
#include <windows.h>
#include <wininet.h>

#include "../portable/tool_texts.hpp"
#include "process.hpp"
#include "registry.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "win32_text.hpp"

namespace tovrin::platform_windows {

core::PlatformResult<void> WindowsPlatform::restart_computer() const {
  auto code = run_tool(L"shutdown.exe", {L"/r", L"/t", L"0"});
  if (!code) return std::unexpected(core::PlatformError::os(code.error()));
  if (*code != 0) {
    return std::unexpected(
        core::PlatformError::os("shutdown exited with " + exit_code_text(*code)));
  }
  return {};
}

core::PlatformResult<void> WindowsPlatform::flush_dns() const {
  auto code = run_tool(L"ipconfig.exe", {L"/flushdns"});
  if (!code) return std::unexpected(core::PlatformError::os(code.error()));
  if (*code != 0) {
    return std::unexpected(core::PlatformError::os("ipconfig /flushdns: " + exit_code_text(*code)));
  }
  return {};
}

core::PlatformResult<void> WindowsPlatform::set_proxy_enabled(bool enabled) const {
  auto key =
      open_key(HKEY_CURRENT_USER,
               L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", KEY_SET_VALUE);
  if (!key) {
    return std::unexpected(
        core::PlatformError::os(system_error_text(static_cast<DWORD>(key.error()))));
  }
  DWORD value = enabled ? 1 : 0;
  LSTATUS status = RegSetValueExW(key->get(), L"ProxyEnable", 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&value), sizeof value);
  if (status != ERROR_SUCCESS) {
    return std::unexpected(core::PlatformError::os(system_error_text(static_cast<DWORD>(status))));
  }
  // Running programs pick the change up; whether they do is not ours to judge.
  InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
  InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
  return {};
}

core::PlatformResult<bool> WindowsPlatform::defender_quick_scan() const {
  auto program_files = environment_variable(L"ProgramFiles");
  if (!program_files) return std::unexpected(core::PlatformError::not_supported());
  std::wstring scanner = *program_files;
  if (!scanner.empty() && scanner.back() != L'\\' && scanner.back() != L'/') scanner += L'\\';
  scanner += L"Windows Defender\\MpCmdRun.exe";
  // Links are followed: what counts is that a file is there.
  DWORD attributes = GetFileAttributesW(scanner.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::unexpected(core::PlatformError::not_supported());
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE h =
        CreateFileW(scanner.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(core::PlatformError::not_supported());
    BY_HANDLE_FILE_INFORMATION info;
    bool file =
        GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    if (!file) return std::unexpected(core::PlatformError::not_supported());
  }
  auto code = run_tool(scanner, {L"-Scan", L"-ScanType", L"1"});
  if (!code) return std::unexpected(core::PlatformError::os(code.error()));
  if (*code == 0) return false;
  if (*code == 2) return true;
  return std::unexpected(core::PlatformError::os("MpCmdRun: " + exit_code_text(*code)));
}

}  // namespace tovrin::platform_windows
