#pragma once

// Windows command lines, built the same way by the app, the service and the web-view host.
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::base {
namespace detail {

template <class Char>
std::basic_string<Char> quote_arg(std::basic_string_view<Char> arg, bool always) {
  constexpr Char kSpecial[] = {' ', '\t', '\n', '\v', '"', 0};
  if (!always && !arg.empty() && arg.find_first_of(kSpecial) == arg.npos) {
    return std::basic_string<Char>(arg);
  }
  std::basic_string<Char> out(1, Char('"'));
  std::size_t backslashes = 0;
  for (Char c : arg) {
    if (c == Char('\\')) {
      ++backslashes;
      continue;
    }
    out.append(c == Char('"') ? backslashes * 2 + 1 : backslashes, Char('\\'));
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, Char('\\'));
  out += Char('"');
  return out;
}

template <class Char>
std::basic_string<Char> join_args(std::basic_string_view<Char> program,
                                  const std::vector<std::basic_string<Char>>& args) {
  std::basic_string<Char> out = quote_arg(program, false);
  for (const auto& arg : args) {
    out += Char(' ');
    out += quote_arg(std::basic_string_view<Char>(arg), false);
  }
  return out;
}

}  // namespace detail

// One argument as CommandLineToArgvW and the C runtime read it back: as it is when it is not
// empty and has no blank, tab, line feed, vertical tab or double quote (and `always` is false);
// else between double quotes, with the backslashes before a double quote or before the closing
// quote doubled and every double quote inside escaped. Only ASCII characters matter, so UTF-8
// and UTF-16 are quoted alike.
inline std::string quote_command_line_arg(std::string_view arg, bool always = false) {
  return detail::quote_arg(arg, always);
}
inline std::wstring quote_command_line_arg(std::wstring_view arg, bool always = false) {
  return detail::quote_arg(arg, always);
}

// The program and its arguments, each quoted as above, joined by blanks.
inline std::string command_line(std::string_view program, const std::vector<std::string>& args) {
  return detail::join_args(program, args);
}
inline std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& args) {
  return detail::join_args(program, args);
}

}  // namespace tovrin::base
