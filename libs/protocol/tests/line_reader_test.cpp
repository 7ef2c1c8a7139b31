#include "tovrin/protocol/line_reader.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

namespace tovrin::protocol {
namespace {

// The pieces as a client sends them, one read each: the line, or nothing when the client
// stopped first or passed the limit.
std::optional<std::string> read_line(std::deque<std::string> pieces) {
  LineReader line;
  for (const auto& piece : pieces) {
    switch (line.add(piece)) {
      case LineReader::Status::done:
        return line.line();
      case LineReader::Status::too_long:
        return std::nullopt;
      case LineReader::Status::more:
        break;
    }
  }
  return std::nullopt;
}

TEST(LineReader, PiecesAreJoinedUntilTheFirstLineFeed) {
  struct Case {
    std::deque<std::string> pieces;
    std::optional<std::string> line;
  } cases[] = {
      {{"{\"op\":", "\"ping\"}", "\n"}, "{\"op\":\"ping\"}"},
      {{"{\"op\":\"ping\"}\n{\"op\":\"renew_ip\"}\n"}, "{\"op\":\"ping\"}"},
      {{"\n"}, ""},
      {{"{\"op\":\"ping\"}"}, std::nullopt},  // closed before the line feed
      {{}, std::nullopt},
      {{std::string(16384, 'x') + "\n"}, std::string(16384, 'x')},
      // A line feed that comes past the limit, in one piece or in the last of several, is too late.
      {{std::string(16000, 'x'), std::string(1000, 'y') + "\n"}, std::nullopt},
      {{std::string(20000, 'x') + "\n"}, std::nullopt},
      {{std::string(16384, 'x'), "y"}, std::nullopt},  // more than 16384 bytes without a line feed
  };
  for (auto& c : cases) EXPECT_EQ(read_line(c.pieces), c.line);
}

}  // namespace
}  // namespace tovrin::protocol
