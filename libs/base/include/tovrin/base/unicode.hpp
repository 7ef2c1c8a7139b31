#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::base {

// Full Unicode lower-casing of UTF-8 text, the same on every build: each scalar value's lower
// case mapping, with U+0130 (capital I with dot above) becoming the two scalars "i" U+0307.
// Bytes that are not valid UTF-8 are kept as they are.
std::string to_lower(std::string_view utf8);

// A character's simple upper case, one character for one as Unicode's case table gives it
// ("ß" has none and stays itself); the character itself when it has none.
char32_t simple_upper_case(char32_t code_point);

// Case-insensitive substring test: to_lower(needle) occurs in to_lower(haystack).
bool contains_ignoring_case(std::string_view haystack, std::string_view needle);

// Number of Unicode scalar values, or nullopt-like SIZE_MAX when the text is not valid UTF-8.
std::size_t scalar_count(std::string_view utf8);

// True when the text holds a C0 control (U+0000-U+001F), DEL (U+007F) or a C1 control
// (U+0080-U+009F).
bool has_control_char(std::string_view utf8);

// True for a format character (general category Cf): invisible characters that join, separate or
// reorder what a viewer shows, such as U+200B-U+200F, U+061C, U+2060-U+2064, U+2066-U+2069 and
// U+FEFF.
bool is_format_char(char32_t code_point);

// One code point read from UTF-8 and the number of bytes it took.
struct DecodedChar {
  char32_t value;
  std::size_t length;
};

// The scalar value that starts at `pos`, or nothing when the bytes there are not valid UTF-8
// (a stray or missing continuation byte, an overlong form, a surrogate, past U+10FFFF).
std::optional<DecodedChar> decode_utf8(std::string_view text, std::size_t pos);

// Appends a code point in UTF-8. A surrogate gets its own three-byte form (WTF-8).
void append_utf8(std::string& out, char32_t code_point);

// Bytes read as UTF-8, each byte that does not start a valid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// UTF-16 (as Windows hands it out) to UTF-8, every unpaired surrogate becoming U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text);
// UTF-8 to UTF-16; each byte that does not start a valid sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// Lossless: an unpaired surrogate is kept as its own three-byte sequence (WTF-8), so a file name
// that is not valid UTF-16 still leads back to the same file.
std::string utf16_to_wtf8(std::u16string_view text);
// The inverse of utf16_to_wtf8; valid UTF-8 converts as UTF-8, bytes that are not part of a
// sequence become U+FFFD.
std::u16string wtf8_to_utf16(std::string_view text);

// Unicode white space at both ends removed.
std::string trim_unicode(std::string_view utf8);
// Blanks, tabs, carriage returns, line feeds, vertical tabs and form feeds at both ends removed.
std::string_view trim_ascii(std::string_view text);

}  // namespace tovrin::base
