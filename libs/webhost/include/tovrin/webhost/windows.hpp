#pragma once

// The Windows side of the host: the window backend and the application's default window icon.
//
// Each window is a frameless Win32 window (the page draws its own title bar; the system keeps the
// shadow, the thin border, resizing from every edge, snapping and a maximize that leaves the
// taskbar free) hosting its page in a WebView2 web view, found and loaded without the SDK's
// loader: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER when set, else the installed runtime's release
// channels, machine-wide before per-user. The page is served at http://tovrin.localhost/ from the
// context's asset table through web-resource interception; the bridge script, with this
// process's token, runs at document creation and answers only our origin's main frame. The web
// view's profile lives in the local application data folder named by the identifier (folders.hpp).
//
// When the web view cannot be had, run() tells the user why (a message box and standard error, in
// English or Ukrainian by the Windows display language) and returns 1 before the setup hook runs:
// no usable runtime or only an old one (with where to get it), the web view's data folder denied
// or its disk full, or another failure of the runtime, after one more try from a fresh
// environment where the runtime allows it. A window closed before its web view was there ends
// run() with 0 and says nothing.

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <tovrin/webhost/backend.hpp>
#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost {

struct WindowsOptions {
  // Shows a start-up failure to the user; the default is a message box. Tests record it.
  std::function<void(const std::string& title, const std::string& text)> show_error;
  // Called on the UI thread after each file served to a window's web view (request path).
  std::function<void(std::string_view label, std::string_view path)> on_served;
  // Called on the UI thread each time a window's page has rendered after a load.
  std::function<void(std::string_view label)> on_rendered;
};

class WindowsBackend final : public Backend {
 public:
  explicit WindowsBackend(WindowsOptions options = {});
  ~WindowsBackend() override;

  // The page's origin, where a custom scheme is served as http://<scheme>.localhost.
  std::string origin() const override;
  int run(BackendHost& host) override;
  void wake() override;
  BackendWindow* window(std::string_view label) override;
  void deliver(std::string_view label, const PageDelivery& delivery) override;
  void flush() override;
  void quit(int code) override;

  // The native window, for tests. UI thread; null before run() created it or after it closed.
  HWND native_window(std::string_view label);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Icon resource 32512 of the program's own module at the system's large-icon size (32 where the
// system reports 0 or less), as RGBA. Fails for a missing resource, a monochrome icon
// ("monochrome icons are not supported") or bitmaps that cannot be read; callers drop the error
// and go without an icon.
[[nodiscard]] std::expected<Icon, std::string> default_window_icon();

}  // namespace tovrin::webhost
