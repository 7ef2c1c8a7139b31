// Opening an address with the user's default program on Linux.
#include <fmt/format.h>
#include <gio/gio.h>

#include <tovrin/webhost/plugins.hpp>

namespace tovrin::webhost {

std::expected<void, std::string> open_with_system(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string text = fmt::format("could not open {}: {}", url, error->message);
    g_error_free(error);
    return std::unexpected(text);
  }
  return {};
}

}  // namespace tovrin::webhost
