#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovrin::service {

inline constexpr std::uintmax_t kLogRotateAbove = 1048576;
// Bytes of a line's text at most, after escaping: a tool's flood of error text reaches the log
// as its start and the number of bytes left out.
inline constexpr std::size_t kLogLineLimit = 4096;

// The text as it is written: control characters escaped, then cut to kLogLineLimit bytes (at a
// character) with " … (N more bytes)".
std::string log_text(std::string_view text);

// Appends "{unix seconds} {text}\n" to service.log in the folder; control characters in the text
// (line breaks, tabs, escape) are written as escapes (\r, \n, \t, \u{1b}). A file above
// 1048576 bytes first becomes service.log.1, replacing the older one. Never fails visibly: a
// line that cannot be written is lost.
void append_log(const std::filesystem::path& folder, std::string_view text);

}  // namespace tovrin::service
