#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <tovrin/base/json.hpp>
#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost {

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
