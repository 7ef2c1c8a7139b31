#pragma once

// Desktop notifications on Windows: an icon in the notification area with an information balloon,
// which Windows 10 and 11 show as a toast; the icon goes away once the balloon has.

#include <windows.h>

#include <shellapi.h>

#include <expected>
#include <functional>
#include <string>

namespace tovrin::webhost::detail {

// Shell_NotifyIconW, or a stand-in (tests).
using NotifyIconFn = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;

struct Balloon {
  std::wstring tip;    // the icon's tooltip: the application's name
  std::wstring title;  // cut to 63 characters
  std::wstring body;   // cut to 255 characters
  // How long the icon stays at most when the shell never says the balloon has gone.
  DWORD linger_ms = 30000;
};

// Shows the balloon from a thread of its own, which removes the icon when the balloon times out,
// is clicked or is hidden (or after `linger_ms`) and then ends. Fails when the notification area
// does not take the icon.
[[nodiscard]] std::expected<void, std::string> show_balloon(const Balloon& balloon,
                                                            NotifyIconFn notify);

// Whether there is a notification area to show balloons in.
bool notification_area_present();

// `text` cut to at most `max` UTF-16 units without splitting a surrogate pair.
std::wstring cut_utf16(std::wstring text, std::size_t max);

}  // namespace tovrin::webhost::detail
