#pragma once

// The pipe's framing, the same at both ends: a message is the bytes before the first line feed,
// at most kLineLimit of them.
#include <string>
#include <string_view>

namespace tovrin::protocol {

// A line put together from the pieces that arrive.
class LineReader {
 public:
  enum class Status { more, done, too_long };
  // done: line() is the bytes before the first line feed (what came after it is dropped);
  // too_long: more than kLineLimit bytes came before one (or without one).
  Status add(std::string_view piece);
  // The line once done; before that, what came so far.
  const std::string& line() const { return buffer_; }

 private:
  std::string buffer_;
};

}  // namespace tovrin::protocol
