// Desktop notifications on Windows: a balloon of an icon in the notification area.
#include <fmt/format.h>

#include <tovrin/webhost/plugins.hpp>

#include "notification_area.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::webhost {
namespace {

// Prefix of the error this file returns, placed ahead of the reason show_balloon gives.
constexpr const char* kUnavailable = "desktop notifications are not available";

}  // namespace

bool desktop_notifications_available() {
  return detail::notification_area_present();
}

std::expected<void, std::string> send_desktop_notification(const std::string& app_name,
                                                           const std::string& title,
                                                           const std::string& body) {
  detail::Balloon balloon{win::to_wide(app_name), win::to_wide(title), win::to_wide(body)};
  // The real shell call fills the NotifyIconFn slot, and the balloon keeps its default linger
  // time.
  auto shown = detail::show_balloon(balloon, [](DWORD message, NOTIFYICONDATAW* data) {
    return Shell_NotifyIconW(message, data);
  });
  // For example: "desktop notifications are not available: no window for the notification area".
  if (!shown) return std::unexpected(fmt::format("{}: {}", kUnavailable, shown.error()));
  return {};
}

}  // namespace tovrin::webhost
