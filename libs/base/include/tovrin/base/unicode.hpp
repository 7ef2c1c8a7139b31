#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin::base {

// Full Unicode lower-casing of UTF-8 text, the same on every build: each scalar value's lower
// case mapping, with U+0130 (capital I with dot above) becoming the two scalars "i" U+0307.
// Bytes that are not valid UTF-8 are kept as they are.
std::string to_lower(std::string_view utf8);

// Case-insensitive substring test: to_lower(needle) occurs in to_lower(haystack).
bool contains_ignoring_case(std::string_view haystack, std::string_view needle);

// Number of Unicode scalar values, or nullopt-like SIZE_MAX when the text is not valid UTF-8.
std::size_t scalar_count(std::string_view utf8);

// True when the text holds a C0 control (U+0000-U+001F), DEL (U+007F) or a C1 control
// (U+0080-U+009F).
bool has_control_char(std::string_view utf8);

bool is_valid_utf8(std::string_view text);

}  // namespace tovrin::base
