/*
 * Converts between UTF-8 and the UTF-16 wide strings the Windows API takes, and turns a Windows
 * error code into UTF-8 text; the whole header is compiled only on Windows.
 */
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>

#include "tovrin/base/unicode.hpp"

namespace tovrin::webhost::detail {

inline std::wstring widen(std::string_view utf8) {
  auto units = base::utf8_to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::string narrow(std::wstring_view wide) {
  // On Windows wchar_t is 16 bits, so the wide units are read in place as char16_t.
  return base::utf16_to_utf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

inline std::string error_text(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // A code with no system message still gives text: code 5 without a message becomes "error 5".
  std::wstring text = n ? std::wstring(buf, n) : L"error " + std::to_wstring(code);
  if (buf) LocalFree(buf);
  // Trailing line breaks and periods go, so a message ending "denied.\r\n" comes out ending
  // "denied".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) {
    text.pop_back();
  }
  return narrow(text);
}

}  // namespace tovrin::webhost::detail
#endif
