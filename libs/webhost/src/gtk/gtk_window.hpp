#pragma once

// What the GTK backend's files share: the backend's state (gtk_backend.cpp runs the loop), and one
// window of the page, whose native window (native_window.cpp) and web view (web_view.cpp) live
// in files of their own.

#include <tovrin/webhost/backend.hpp>
#include <tovrin/webhost/folders.hpp>
#include <tovrin/webhost/gtk.hpp>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../bridge.hpp"
#include "compositing.hpp"

namespace tovrin::webhost {

inline constexpr const char* kScheme = "tovrin";
inline constexpr const char* kOrigin = kSchemeOrigin.data();  // the literal ends in a NUL
inline constexpr const char* kHandler = "tovrin";
inline constexpr const char* kLogDomain = "tovrin";  // G_MESSAGES_DEBUG=tovrin shows debug lines

class GtkWebViewWindow;

struct GtkBackend::Impl {
  GtkOptions options;
  BackendHost* host = nullptr;
  std::string token = detail::random_token();
  std::string bridge;
  WebKitWebContext* web_context = nullptr;
  CompositingChoice compositing;
  std::map<std::string, std::unique_ptr<GtkWebViewWindow>, std::less<>> windows;
  std::vector<std::unique_ptr<GtkWebViewWindow>> closed;
  int exit_code = 0;
  bool in_loop = false;
  bool quit_requested = false;
  std::string screenshot;
  bool exit_on_render = false;
  bool exit_after_stdin = false;  // once rendered, exit only when standard input ends
  guint stdin_watch = 0;
  bool render_handled = false;

  // wake() sets the flag from any thread and wakes the main context; one source of the loop,
  // alive while run() is, answers with a drain. No lock is shared with other threads.
  std::atomic<bool> wake_flag{false};
  GSource* wake_source = nullptr;

  void quit(int code) {
    exit_code = code;
    quit_requested = true;
    if (in_loop) {
      in_loop = false;
      gtk_main_quit();
    }
  }
  // The page of `win` has drawn: tell the options, then take the screenshot or exit if asked to.
  void rendered(GtkWebViewWindow& win);
};

// The web context of the backend's web views, serving the page under kScheme (web_view.cpp).
[[nodiscard]] WebKitWebContext* new_web_context(GtkBackend::Impl& impl, const Folders& folders);

class GtkWebViewWindow final : public BackendWindow {
 public:
  GtkWebViewWindow(GtkBackend::Impl& impl, const WindowConfig& config)
      : impl_(impl), config_(config) {}

  // native_window.cpp
  void minimize() override;
  void unminimize() override;
  void maximize() override;
  void unmaximize() override;
  void close() override;
  void set_focus() override;
  void start_dragging() override;
  bool is_minimized() const override { return minimized_; }
  bool is_maximized() const override { return maximized_; }
  int width() const override { return width_; }
  int height() const override { return height_; }

  // Makes the web view and the window around it, loads the page and shows the window if asked.
  void create();

  // web_view.cpp
  void queue_script(std::string script) { script_ += script; }
  void flush();

  const WindowConfig& config_ref() const { return config_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  // web_view.cpp
  void create_view();
  void load();
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* d,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer self);
  static void on_zoom(GObject*, GParamSpec*, gpointer self);

  // native_window.cpp
  void create_window();
  void show();
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer self);
  bool edge_at(double x, double y, GdkWindowEdge& edge) const;

  GtkBackend::Impl& impl_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string script_;
  bool minimized_ = false;
  bool maximized_ = false;
  int width_ = 0;
  int height_ = 0;
  bool edge_cursor_ = false;
  struct Press {
    bool valid = false;
    guint button = 0;
    gint x_root = 0;
    gint y_root = 0;
    guint32 time = 0;
  } press_;
};

}  // namespace tovrin::webhost
