#pragma once

#include <string>
#include <string_view>

namespace tovrin::service {

// UTF-16 from the system to UTF-8, every unpaired surrogate becoming U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16 for the system; bytes that are not UTF-8 become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// Bytes read as UTF-8, each invalid byte replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The text without blanks, tabs, carriage returns, line feeds, vertical tabs and form feeds at
// either end.
std::string_view trim(std::string_view text);

// One argument of a Windows command line: as it is when it has no blank, tab, line feed, vertical
// tab or double quote and is not empty; else between double quotes, with the backslashes before a
// double quote or before the closing quote doubled and every double quote inside escaped.
std::string quote_command_line_arg(std::string_view arg);

}  // namespace tovrin::service
