#pragma once

// The Linux backend: GTK 3 windows, each showing its page in a WebKitGTK 4.1 web view.
//
// The page is served from the "tovrin" URI scheme (origin tovrin://localhost) out of the
// context's asset table. The bridge script is injected only into the main frame at that origin
// and carries a per-process token that the host checks on every message; navigation to any other
// origin is refused, http(s) addresses going to the external opener instead. Local storage lives
// in the web view profile folder (folders.hpp). Developer tools are on only in builds without
// NDEBUG. Runs as root under Xvfb as it is (the web process sandbox is off, the 4.1 default).
//
// Environment:
//   TOVRIN_SCREENSHOT=<file.png>  once window "main" has rendered its page (loaded, fonts ready,
//                                 two frames drawn) and then been still for half a second (no
//                                 entrance animation running, also none that started later; 5 s
//                                 at most), save a snapshot of it to the file and exit with 0 (1
//                                 when the snapshot fails).
//   TOVRIN_EXIT_ON_RENDER=1       print "rendered" on standard output when window "main" has
//                                 rendered its page, then exit with 0 (start-up benchmarks);
//                         =stdin  the same, but exit only when standard input ends (benchmarks
//                                 that read the running program's memory first).
//   TOVRIN_COMPOSITING=on|off     force WebKit's accelerated compositing on (WebKit's default) or
//                                 off (hardware acceleration policy "never"). Unset, it is off
//                                 where OpenGL is drawn in software or no GPU device is usable,
//                                 and WebKit's default on a real GPU; decided once, at run(), from
//                                 /dev/dri, the render node's driver and, where that driver does
//                                 not tell, a throwaway EGL context's renderer (README.md).
//                                 G_MESSAGES_DEBUG=tovrin logs the choice and why.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <tovrin/webhost/backend.hpp>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tovrin::webhost {

struct GtkOptions {
  // Called on the UI thread each time a window's page has rendered after a load.
  std::function<void(std::string_view label)> on_rendered;
  // Called on the UI thread for every navigation the window refused (another origin).
  std::function<void(std::string_view label, std::string_view url)> on_refused_navigation;
};

class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(GtkOptions options = {});
  ~GtkBackend() override;

  std::string origin() const override;
  int run(BackendHost& host) override;
  void wake() override;
  BackendWindow* window(std::string_view label) override;
  void deliver(std::string_view label, const PageDelivery& delivery) override;
  void flush() override;
  void quit(int code) override;

  // Native handles, for tests and for the application's own GTK needs. UI thread; null before
  // run() created the window or after it closed.
  GtkWindow* native_window(std::string_view label);
  WebKitWebView* web_view(std::string_view label);
  // Runs script in the main frame of the window's page, outside the bridge.
  void run_script(std::string_view label, const std::string& script);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A modal message box with one button, for an application that cannot start; returns once it is
// closed. False, showing nothing, without a display (or under TOVRIN_EXIT_ON_RENDER).
bool show_error_dialog(std::string_view title, std::string_view text);

// A PNG image as a window icon (for Context::default_window_icon).
[[nodiscard]] std::expected<Icon, std::string> icon_from_png(std::string_view png);

}  // namespace tovrin::webhost
