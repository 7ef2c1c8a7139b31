#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost {

struct Folders {
  // Roaming AppData\<identifier> on Windows; $XDG_DATA_HOME/<identifier> (default
  // ~/.local/share/<identifier>) on Linux. The host does not create it.
  std::filesystem::path app_data;
  // The web view's persistent profile (local storage) and its caches.
  std::filesystem::path webview_data;
  std::filesystem::path webview_cache;
};

// The folders named by the context's identifier. With `data_base` set, all three lie under it.
[[nodiscard]] std::expected<Folders, std::string> resolve_folders(const Context& context);

}  // namespace tovrin::webhost
