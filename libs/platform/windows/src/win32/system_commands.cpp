// restart_computer, flush_dns, set_proxy_enabled and defender_quick_scan: a change or a tool
// run whose only answer is success or failure.
#include <windows.h>
#include <wininet.h>

#include "../portable/tool_texts.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/registry.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {

using win::open_key;

using win::system_error_text;

// Runs shutdown.exe /r /t 0 with inherited streams; failing to run within the deadline, or a
// non-zero exit, becomes an Os error.
core::PlatformResult<void> WindowsPlatform::restart_computer() const {
  TOVRIN_TRY_WRAP(run, core::PlatformError::os,
                  options_.tools->run({win::system_tool("shutdown.exe"),
                                       {"/r", "/t", "0"},
                                       {},
                                       base::deadlines::shutdown,
                                       base::Streams::inherited}));
  // For example, exit code 5 gives "shutdown exited with " followed by exit_code_text's rendering
  // of 5.
  if (run->exit_code != 0) {
    return std::unexpected(
        core::PlatformError::os("shutdown exited with " + exit_code_text(run->exit_code)));
  }
  return {};
}

core::PlatformResult<void> WindowsPlatform::flush_dns() const {
  // ipconfig.exe /flushdns runs with inherited streams under its own deadline; it fails the same
  // way as restart_computer.
  TOVRIN_TRY_WRAP(run, core::PlatformError::os,
                  options_.tools->run({win::system_tool("ipconfig.exe"),
                                       {"/flushdns"},
                                       {},
                                       base::deadlines::ipconfig,
                                       base::Streams::inherited}));
  if (run->exit_code != 0) {
    return std::unexpected(
        core::PlatformError::os("ipconfig /flushdns: " + exit_code_text(run->exit_code)));
  }
  return {};
}

core::PlatformResult<void> WindowsPlatform::set_proxy_enabled(bool enabled) const {
  // Opened with KEY_SET_VALUE only; if the key cannot be opened, the result is an Os error with
  // the system's text for the code.
  auto key =
      open_key(HKEY_CURRENT_USER,
               L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", KEY_SET_VALUE);
  if (!key) {
    return std::unexpected(
        core::PlatformError::os(system_error_text(static_cast<DWORD>(key.error()))));
  }
  // Stored as a REG_DWORD, 1 or 0; proxy_switch_on counts only 1 as on.
  DWORD value = enabled ? 1 : 0;
  LSTATUS status = RegSetValueExW(key->get(), L"ProxyEnable", 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&value), sizeof value);
  if (status != ERROR_SUCCESS) {
    return std::unexpected(core::PlatformError::os(system_error_text(static_cast<DWORD>(status))));
  }
  // Running programs pick the change up; whether they do is not ours to judge.
  InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
  // The refresh follows the settings-changed notice, and neither result is checked.
  InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
  return {};
}

core::PlatformResult<bool> WindowsPlatform::defender_quick_scan() const {
  // Defender's own folder under the machine's Program Files, never one that our environment
  // names: the scanner is looked for nowhere else.
  const std::string program = win::defender_scanner_program();
  // An empty scanner path means the platform reports NotSupported.
  if (program.empty()) return std::unexpected(core::PlatformError::not_supported());
  const std::wstring scanner = win::to_wide(program);
  // Links are followed: what counts is that a file is there.
  DWORD attributes = GetFileAttributesW(scanner.c_str());
  // A missing path, or a path that is a directory, also gives NotSupported.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::unexpected(core::PlatformError::not_supported());
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // No access rights are asked for, and FILE_FLAG_BACKUP_SEMANTICS lets even a directory open;
    // without FILE_FLAG_OPEN_REPARSE_POINT the link is followed, so the information describes its
    // target.
    HANDLE h =
        CreateFileW(scanner.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(core::PlatformError::not_supported());
    BY_HANDLE_FILE_INFORMATION info;
    bool file =
        GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    // A broken link, or a link to a directory, gives NotSupported.
    if (!file) return std::unexpected(core::PlatformError::not_supported());
  }
  // Failing to run, including passing the deadline, becomes an Os error.
  TOVRIN_TRY_WRAP(run, core::PlatformError::os,
                  options_.tools->run({program,
                                       {"-Scan", "-ScanType", "1"},
                                       {},
                                       base::deadlines::defender_quick_scan,
                                       base::Streams::inherited}));
  // Exit 0 answers false and exit 2 answers true; any other code, such as 1, becomes "MpCmdRun: "
  // plus that code's text.
  if (run->exit_code == 0) return false;
  if (run->exit_code == 2) return true;
  return std::unexpected(core::PlatformError::os("MpCmdRun: " + exit_code_text(run->exit_code)));
}

}  // namespace tovrin::platform_windows
