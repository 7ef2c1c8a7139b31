/*
 * Converts between UTF-8/WTF-8 std::string and Windows wide strings, and formats Win32 and HRESULT
 * codes as text. to_wide and from_wide_wtf8 keep lone surrogates, so file paths round-trip
 * exactly. from_wide gives strict UTF-8 for messages.
 */
#include "tovrin/win/text.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cwctype>

#include "tovrin/base/unicode.hpp"

namespace tovrin::win {

// Reads WTF-8, so text that came from from_wide_wtf8 turns back into the same UTF-16 units.
std::wstring to_wide(std::string_view utf8) {
  auto units = base::wtf8_to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

// For display: invalid UTF-16, such as a lone surrogate, does not survive; the tests show it
// becoming U+FFFD.
std::string from_wide(std::wstring_view text) {
  return base::utf16_to_utf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::string from_wide_wtf8(std::wstring_view text) {
  return base::utf16_to_wtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message;
  if (n > 0 && buffer) message.assign(buffer, n);
  if (buffer) LocalFree(buffer);
  while (!message.empty() && std::iswspace(message.back())) message.pop_back();
  if (message.empty()) message = L"Unknown error";
  return fmt::format("{} (os error {})", from_wide(message), code);
}

std::string hresult_text(HRESULT hr) {
  // The cast to unsigned prints failure codes as 0x80004005 rather than as a negative number.
  return fmt::format("error 0x{:08x}", static_cast<std::uint32_t>(hr));
}

}  // namespace tovrin::win
