/*
 * Finds the app's data folders from its identifier: under data_base when one is given, else the
 * system's; an empty identifier is an error.
 */
#include <tovrin/webhost/folders.hpp>

#include "system.hpp"

namespace tovrin::webhost {

std::expected<Folders, std::string> resolve_folders(const Context& context) {
  if (context.identifier.empty()) return std::unexpected(std::string("no application identifier"));
  if (context.data_base) {
    const auto app = *context.data_base / context.identifier;
    return Folders{app, app / "webview", app / "webview-cache"};
  }
  return detail::system_folders(context.identifier);
}

}  // namespace tovrin::webhost
