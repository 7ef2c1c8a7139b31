// Opening an address with the user's default program on Windows.
#include <fmt/format.h>

#include <tovrin/webhost/plugins.hpp>

#include "tovrin/win/text.hpp"  // <windows.h> first

#include <shellapi.h>

namespace tovrin::webhost {

std::expected<void, std::string> open_with_system(const std::string& url) {
  const auto wide = win::to_wide(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // The call also sets the thread's last error, which, unlike its result, has a text.
  if (result <= 32) {
    return std::unexpected(
        fmt::format("could not open {}: {}", url, win::system_error_text(GetLastError())));
  }
  return {};
}

}  // namespace tovrin::webhost
