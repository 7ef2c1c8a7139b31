/*
 * Decides whether a page may run a command and reduces addresses to origins. check_command
 * compares the sender with the capability and with the app's origin. origin_of gives the origin
 * form, and in_scope applies the glob test to the opener's scope.
 */
#include <tovrin/webhost/permissions.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace tovrin::webhost {
namespace {

// Folds ASCII only; every other byte, including UTF-8 bytes, passes through unchanged.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lower(c);
  return out;
}

// '*' matches any run of characters; everything else matches itself.
bool glob(std::string_view pattern, std::string_view text) {
  // A backtracking match: star is the last '*' seen, and mark is the text position it was last
  // tried from. On a mismatch the star takes one more character and matching resumes after it.
  // Example: "a*c" against "abcbc" first matches the c at index 2, fails on the next b, and
  // succeeds once the star has taken "bcb".
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars were skipped just above, so "a*" matches "a".
  return p == pattern.size();
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

std::string origin_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  const std::string scheme = lowered(url.substr(0, colon));
  for (char c : scheme) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
      return "";
    }
  }
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return "";  // about:, data:, mailto: have no host: opaque
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string host = lowered(authority);
  if ((scheme == "http" && host.ends_with(":80")) ||
      (scheme == "https" && host.ends_with(":443"))) {
    host.erase(host.rfind(':'));
  }
  if (host.empty()) return "";
  return scheme + "://" + host;
}

bool in_scope(const std::vector<std::string>& patterns, std::string_view url) {
  // Schemes are case-insensitive; the patterns are written in lower case.
  std::string normalized(url);
  const auto colon = normalized.find(':');
  if (colon != std::string::npos) {
    for (std::size_t i = 0; i < colon; ++i) normalized[i] = lower(normalized[i]);
  }
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return glob(p, normalized); });
}

std::expected<void, std::string> check_command(const Capability& capability,
                                               std::string_view app_origin, const Sender& sender,
                                               std::string_view command, const base::Json& args) {
  // The checks run in order: window, main frame, origin, then the command list. The first one that
  // fails supplies the message.
  if (!contains(capability.windows, sender.window)) {
    return std::unexpected(
        fmt::format("command {} not allowed on window \"{}\"", command, sender.window));
  }
  if (!sender.main_frame) {
    return std::unexpected(fmt::format("command {} not allowed from a sub-frame", command));
  }
  if (sender.origin != app_origin) {
    return std::unexpected(fmt::format("command {} not allowed from origin {}", command,
                                       sender.origin.empty() ? "(none)" : sender.origin));
  }
  // Commands without the plugin prefix need only the three checks above.
  if (!command.starts_with("plugin:")) return {};
  if (!contains(capability.commands, command)) {
    return std::unexpected(fmt::format("command {} not allowed", command));
  }
  // The url is checked here, so the opener's handler only ever receives an address inside its
  // scope.
  if (command == "plugin:opener|open_url") {
    const auto it = args.is_object() ? args.find("url") : args.end();
    if (!args.is_object() || it == args.end() || !it->is_string()) {
      return std::unexpected(
          std::string("invalid args `url` for command `plugin:opener|open_url`"));
    }
    const auto& url = it->get_ref<const std::string&>();
    if (!in_scope(capability.opener_scope, url)) {
      return std::unexpected(fmt::format("url {} not allowed by the opener's scope", url));
    }
  }
  return {};
}

}  // namespace tovrin::webhost
