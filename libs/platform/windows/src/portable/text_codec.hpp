#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin::platform_windows {

// UTF-16 as Windows hands it out, turned into UTF-8 for the rest of the program.

// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text);
// Lossless: an unpaired surrogate is kept as its own three-byte sequence (WTF-8), so a file
// name that is not valid UTF-16 still leads back to the same file.
std::string utf16_to_wtf8(std::u16string_view text);
// The inverse of utf16_to_wtf8; valid UTF-8 converts as UTF-8, bytes that are not part of a
// sequence become U+FFFD.
std::u16string wtf8_to_utf16(std::string_view text);

// Bytes as UTF-8 with invalid sequences replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// White space at both ends removed (Unicode white space).
std::string trim_unicode(std::string_view utf8);
// ASCII white space only (space, tab, CR, LF, VT, FF).
std::string_view trim_ascii(std::string_view text);

}  // namespace tovrin::platform_windows
