#include "log_text.hpp"

#include <fmt/format.h>

#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {

std::string log_text(std::string_view text, std::size_t limit) {
  // Texts carry what clients sent (names, parse errors quoting the request): no control
  // character of theirs may break a line or reach a terminal that shows the log.
  std::string escaped = protocol::escaped_controls(text);
  if (escaped.size() <= limit) return escaped;
  std::size_t cut = limit;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(escaped[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("{} \u2026 ({} more bytes)", escaped.substr(0, cut), escaped.size() - cut);
}

}  // namespace tovrin::service
