#include "tovrin/protocol/quoted.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "tovrin/base/unicode.hpp"

namespace tovrin::protocol {
namespace {

// What a log viewer would not show as it is: controls, line and paragraph separators (which end a
// line for some readers) and format characters (bidirectional controls that reorder what is
// shown, and invisible joiners, separators and marks).
bool hidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         base::is_format_char(c);
}

// Appends text with every hidden character written as an escape; with `quote_marks` set, a
// double quote and a backslash get a backslash before them too. Bytes that are not UTF-8 are
// kept as they are.
void append_escaped(std::string& out, std::string_view text, bool quote_marks) {
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = base::decode_utf8(text, i);
    if (!decoded) {
      out += text[i++];
      continue;
    }
    auto c = decoded->value;
    auto length = decoded->length;
    switch (c) {
      case '"':
      case '\\':
        if (quote_marks) out += '\\';
        out += static_cast<char>(c);
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (hidden(c)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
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
