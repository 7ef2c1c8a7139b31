#pragma once

// The Windows side of the host: the window backend and the application's default window icon.
//
// The window of a Windows build hosts its page in a WebView2 web view. This build has no way to
// reach that runtime, so WindowsBackend stands where the WebView2 backend goes: run() fails to
// create the configured windows, a fatal start-up error (its text on standard error, exit code
// 1), before the setup hook runs. The WebView2 backend replaces this one file.

#include <expected>
#include <string>
#include <string_view>

#include <tovrin/webhost/backend.hpp>
#include <tovrin/webhost/context.hpp>

namespace tovrin::webhost {

class WindowsBackend final : public Backend {
 public:
  // The page's origin on Windows, where a custom scheme is served as http://<scheme>.localhost.
  std::string origin() const override;
  int run(BackendHost& host) override;
  void wake() override {}
  BackendWindow* window(std::string_view) override { return nullptr; }
  void deliver(std::string_view, const PageDelivery&) override {}
  void quit(int) override {}
};

// Icon resource 32512 of the program's own module at the system's large-icon size (32 where the
// system reports 0 or less), as RGBA. Fails for a missing resource, a monochrome icon
// ("monochrome icons are not supported") or bitmaps that cannot be read; callers drop the error
// and go without an icon.
std::expected<Icon, std::string> default_window_icon();

}  // namespace tovrin::webhost
