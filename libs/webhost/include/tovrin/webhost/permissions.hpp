#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin/base/json.hpp>

namespace tovrin::webhost {

// What the page may call besides the application's own commands, and from where: the windows of
// the context, and what each registered plug-in grants (Plugin::grant).
struct Capability {
  std::vector<std::string> windows;   // labels of the windows whose page may call anything
  std::vector<std::string> commands;  // granted plug-in commands, "plugin:<plug-in>|<command>"
  // Address patterns for plugin:opener|open_url, "https://*".
  std::vector<std::string> opener_scope;
};

// Who sent a command, as far as the backend can tell.
struct Sender {
  std::string window;      // label of the window whose web view sent it
  bool main_frame = true;  // false: a sub-frame (or a message the bridge did not write)
  std::string origin;      // origin of the sending document, "tovrin://localhost"
};

// The command check, done for every command before it runs. Every command, the application's and
// the plug-ins', needs a window the capability names, the main frame and the app's own origin; a
// plug-in command must also be granted, and plugin:opener|open_url's "url" must match the scope.
// The error is the refusal text the page's promise rejects with.
[[nodiscard]] std::expected<void, std::string> check_command(const Capability& capability,
                                                             std::string_view app_origin,
                                                             const Sender& sender,
                                                             std::string_view command,
                                                             const base::Json& args);

// Whether an address matches one of the patterns ("https://*": a literal prefix, then anything).
bool in_scope(const std::vector<std::string>& patterns, std::string_view url);

// "scheme://host[:port]" of an absolute address, lower-cased scheme and host; "" when it has none.
std::string origin_of(std::string_view url);

}  // namespace tovrin::webhost
