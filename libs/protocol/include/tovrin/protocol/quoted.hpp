#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tovrin::protocol {

// A text as the service's log and error messages show outside input: between double quotes, a
// backslash before every double quote and backslash, \t \r \n for tab, carriage return and line
// feed, and \u{hex} for every other control character (U+0000-U+001F, U+007F-U+009F), for the
// line and paragraph separators (U+2028, U+2029) and for every format character (Unicode's Cf:
// the bidirectional controls such as U+200E, U+061C and U+202A-U+202E, and invisible ones such as
// U+200B, U+200D, U+2060 and U+FEFF), which would make a log viewer show other text than is there.
std::string quoted_text(std::string_view text);

// The text with its control characters escaped as in quoted_text, and nothing else changed: for
// whole log lines, whose quoted parts are already escaped and must not be escaped twice.
std::string escaped_controls(std::string_view text);

// ["a", "b"]: the quoted items separated by a comma and a blank.
std::string quoted_list(std::span<const std::string> items);

}  // namespace tovrin::protocol
