/*
 * Reads environment variables and this process's own executable path through Win32 calls that
 * write into a caller-sized buffer. Each grows its buffer and retries until the whole text fits.
 */
#include "tovrin/win/process.hpp"

#include <windows.h>

#include <vector>

namespace tovrin::win {

std::optional<std::wstring> environment_variable(const wchar_t* name) {
  std::vector<wchar_t> buffer(256);
  while (true) {
    // A zero return means either "not set" or "set but empty"; clearing the last error first lets
    // the check below tell them apart.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    // When the buffer is too small, n is the size needed including the terminator, so one resize
    // is enough unless the variable changes in between.
    buffer.resize(n);
  }
}

std::wstring own_executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    // A filled buffer means truncation; doubling stops at 32768 wide characters, the longest
    // Windows path, and returns empty instead.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tovrin::win
