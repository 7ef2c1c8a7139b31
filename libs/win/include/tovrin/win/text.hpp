#pragma once

// Text between our UTF-8 and Windows' UTF-16, and the texts of Windows errors.
#include <windows.h>

#include <string>
#include <string_view>

namespace tovrin::win {

// WTF-8 aware, so a path read with from_wide_wtf8 leads back to the same file.
std::wstring to_wide(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string from_wide(std::wstring_view text);
// Lossless, for paths.
std::string from_wide_wtf8(std::wstring_view text);

// "<the system's message, trailing white space removed> (os error <code>)"
std::string system_error_text(DWORD code);

// "error 0x80004005": an HRESULT as its documentation and every search for it spell it; the
// system has no message for most COM and web-view codes.
std::string hresult_text(HRESULT hr);

}  // namespace tovrin::win
