#include "log_text.hpp"

#include <fmt/format.h>

#include "tovrin/protocol/quoted.hpp"

namespace tovrin::service {

LogCut cut_log_text(std::string_view text, std::size_t limit) {
  // Texts carry what clients sent (names, parse errors quoting the request): no control
  // character of theirs may break a line or reach a terminal that shows the log.
  std::string escaped = protocol::escaped_controls(text);
  if (escaped.size() <= limit) return {std::move(escaped), 0};
  std::size_t cut = limit;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(escaped[cut]) & 0xC0) == 0x80) --cut;
  const std::size_t left_out = escaped.size() - cut;
  escaped.resize(cut);
  return {std::move(escaped), left_out};
}

std::string with_cut_note(const LogCut& cut) {
  if (cut.left_out == 0) return cut.kept;
  return fmt::format("{} \u2026 ({} more bytes)", cut.kept, cut.left_out);
}

std::string log_text(std::string_view text, std::size_t limit) {
  return with_cut_note(cut_log_text(text, limit));
}

}  // namespace tovrin::service
