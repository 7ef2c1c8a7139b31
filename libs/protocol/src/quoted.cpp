#include "tovrin/protocol/quoted.hpp"

#include <fmt/format.h>

namespace tovrin::protocol {
namespace {

// Appends text with every control character written as an escape; with `quote_marks` set, a
// double quote and a backslash get a backslash before them too.
void append_escaped(std::string& out, std::string_view text, bool quote_marks) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
      case '\\':
        if (quote_marks) out += '\\';
        out += static_cast<char>(c);
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      default:
        break;
    }
    if (c == 0xE2 && i + 2 < text.size()) {
      // U+2028 and U+2029 end a line for some readers; U+202A-U+202E and U+2066-U+2069 reorder
      // what a viewer shows. Encoded E2 80 A8-AE and E2 81 A6-A9.
      auto b1 = static_cast<unsigned char>(text[i + 1]);
      auto b2 = static_cast<unsigned char>(text[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xA8 && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
        out += fmt::format("\\u{{{:x}}}", 0x2000 + ((b1 & 0x3F) << 6) + (b2 & 0x3F));
        i += 2;
        continue;
      }
    }
    if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // C1 controls are U+0080-U+009F, encoded C2 80 to C2 9F.
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text, true);
  out += '"';
  return out;
}

std::string escaped_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text, false);
  return out;
}

std::string quoted_list(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted_text(items[i]);
  }
  out += ']';
  return out;
}

}  // namespace tovrin::protocol
