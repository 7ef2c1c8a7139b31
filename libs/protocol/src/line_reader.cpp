#include "tovrin/protocol/line_reader.hpp"

#include "tovrin/protocol/messages.hpp"

namespace tovrin::protocol {

LineReader::Status LineReader::add(std::string_view piece) {
  // Only the new piece can hold the first line feed.
  auto searched = buffer_.size();
  buffer_.append(piece);
  auto lf = buffer_.find('\n', searched);
  if (lf != std::string::npos) {
    // A line feed that came past the limit ends a line that is already too long.
    if (lf > kLineLimit) return Status::too_long;
    buffer_.resize(lf);
    return Status::done;
  }
  return buffer_.size() > kLineLimit ? Status::too_long : Status::more;
}

}  // namespace tovrin::protocol
