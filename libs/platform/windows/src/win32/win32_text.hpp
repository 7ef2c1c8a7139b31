#pragma once

// Text between our UTF-8 and Windows' UTF-16, and the texts of Windows errors.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovrin::platform_windows {

std::wstring to_wide(std::string_view utf8);          // WTF-8 aware, so paths round-trip
std::string from_wide_lossy(std::wstring_view text);  // unpaired surrogates become U+FFFD
std::string from_wide_wtf8(std::wstring_view text);   // lossless, for paths

// "<the system's message, trailing white space removed> (os error <code>)"
std::string system_error_text(DWORD code);

// The value of an environment variable of this process, or nothing when unset.
std::optional<std::wstring> environment_variable(const wchar_t* name);

}  // namespace tovrin::platform_windows
