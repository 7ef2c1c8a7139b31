/*
 * Wraps two Windows calls: the system's message text for an error code, and the running
 * executable's full path.
 */
#include "win_util.hpp"

#include <fmt/format.h>

#include <vector>

namespace tovrin::service {

std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (n > 0 && buffer != nullptr) message = from_wide(std::wstring_view(buffer, n));
  if (buffer != nullptr) LocalFree(buffer);
  // With no message the text is only the suffix, e.g. " (os error 5)".
  return fmt::format("{} (os error {})", base::trim_ascii(message), code);
}

std::wstring own_executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    // The buffer grows 260, 520 and so on up to 33280 characters; a path still cut off at that
    // size gives empty.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tovrin::service
