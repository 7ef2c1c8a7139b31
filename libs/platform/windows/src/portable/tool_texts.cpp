#include "tool_texts.hpp"

#include <fmt/format.h>

namespace tovrin::platform_windows {

std::string exit_code_text(std::uint32_t code) {
  if (code >= 0x80000000u) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", code);
}

std::u16string quote_argument(std::u16string_view arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) {
    return std::u16string(arg);
  }
  std::u16string out = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      out.append(backslashes * 2 + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

std::u16string command_line(std::u16string_view program, const std::vector<std::u16string>& args) {
  std::u16string out = quote_argument(program);
  for (const auto& arg : args) {
    out += u' ';
    out += quote_argument(arg);
  }
  return out;
}

bool ping_output_has_reply(std::string_view stdout_bytes) {
  // Searching the bytes is the same as searching their lossy UTF-8 decoding: a replaced broken
  // sequence never swallows an ASCII byte.
  return stdout_bytes.find("TTL=") != std::string_view::npos;
}

}  // namespace tovrin::platform_windows
