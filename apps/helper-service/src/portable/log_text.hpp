#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin::service {

// Bytes of a line's text at most, after escaping: a tool's flood of error text reaches the log
// as its start and the number of bytes left out.
inline constexpr std::size_t kLogLineLimit = 4096;

// The text as it is written to the log: control characters escaped, then cut to `limit` bytes
// (at a character) with " … (N more bytes)". Escaping twice changes nothing, so a text made so
// may pass through again.
std::string log_text(std::string_view text, std::size_t limit = kLogLineLimit);

}  // namespace tovrin::service
