#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin::service {

// Bytes of a line's text at most, after escaping: a tool's flood of error text reaches the log
// as its start and the number of bytes left out.
inline constexpr std::size_t kLogLineLimit = 4096;

// A text with its control characters escaped, cut to at most `limit` bytes at a character, and
// the number of bytes of the escaped text left out.
struct LogCut {
  std::string kept;
  std::size_t left_out = 0;
};
LogCut cut_log_text(std::string_view text, std::size_t limit);
// The cut text as the log shows it: " … (N more bytes)" after it when something was left out.
std::string with_cut_note(const LogCut& cut);

// The text as it is written to the log: control characters escaped, then cut to `limit` bytes
// (at a character) with " … (N more bytes)". Escaping twice changes nothing, so a text made so
// may pass through again, and one no longer than `limit` with its note is not cut again.
std::string log_text(std::string_view text, std::size_t limit = kLogLineLimit);

}  // namespace tovrin::service
