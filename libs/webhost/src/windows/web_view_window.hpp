#pragma once

// The Windows backend's pieces and what they share: the backend's state (windows_backend.cpp, the
// loop), and each window: its native window (native_window.cpp) and its web view (web_view.cpp).
#include <windows.h>

#include <atomic>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tovrin/webhost/windows.hpp>

#include "../bridge.hpp"
#include "../portable/start_failure.hpp"
#include "runtime_loader.hpp"
#include "webview2_com.hpp"

namespace tovrin::webhost {

namespace detail {

constexpr std::string_view kOrigin = kHttpOrigin;
constexpr const wchar_t* kWindowClass = L"TovrinWebViewWindow";
// Runs what the web view's event handlers left to do once they have returned.
constexpr UINT kDeferredMessage = WM_APP + 2;

#ifdef NDEBUG
constexpr bool kReleaseBuild = true;
#else
constexpr bool kReleaseBuild = false;
#endif

// The page's own background in the light and dark palettes, shown until it paints.
constexpr COLORREF kLightBackground = RGB(0xf6, 0xf4, 0xfb);
constexpr COLORREF kDarkBackground = RGB(0x11, 0x0e, 0x1a);

}  // namespace detail

class WebViewWindow;

struct WindowsBackend::Impl {
  class Scope;  // what start-up made, undone at the end (windows_backend.cpp)

  WindowsOptions options;
  BackendHost* host = nullptr;
  std::string token = detail::random_token();
  std::wstring bridge;
  webview2::Com<webview2::ICoreWebView2Environment> environment;
  std::map<std::string, std::unique_ptr<WebViewWindow>, std::less<>> windows;
  std::vector<std::unique_ptr<WebViewWindow>> closed;
  std::atomic<HWND> wake_window{nullptr};
  std::atomic<bool> wake_pending{false};
  // UI thread only: work the web view's handlers hand on, run in order after they returned.
  std::deque<std::function<void()>> deferred;
  detail::Language language = detail::Language::en;
  int exit_code = 0;
  bool quitting = false;
  bool failing = false;
  bool dark = false;
  HBRUSH background = nullptr;

  void show_error(const std::string& text);
  // The runtime runs no nested message loop inside its event handlers: a message box, the shell
  // opening a program, or a command that does either waits until the handler has returned.
  void defer(std::function<void()> task);
  void run_deferred();
  // A failure after start-up that the window cannot survive: tell the user and end. Called from
  // the web view's handlers.
  void fail(std::string text);
  void quit(int code);
  void window_destroyed(WebViewWindow* window);
  void refresh_theme();
  COLORREF background_color() const {
    return dark ? detail::kDarkBackground : detail::kLightBackground;
  }
};

// One window of the app: a native window (native_window.cpp) that hosts a web view
// (web_view.cpp) showing the page.
class WebViewWindow final : public BackendWindow {
 public:
  WebViewWindow(WindowsBackend::Impl& impl, WindowConfig config)
      : impl_(impl), config_(std::move(config)) {}

  void minimize() override;
  void unminimize() override;
  void maximize() override;
  void unmaximize() override;
  void close() override;
  void set_focus() override;
  void start_dragging() override;
  bool is_minimized() const override { return hwnd_ && IsIconic(hwnd_); }
  bool is_maximized() const override { return hwnd_ && IsZoomed(hwnd_); }
  int width() const override { return client().right; }
  int height() const override { return client().bottom; }

  const WindowConfig& config() const { return config_; }
  HWND hwnd() const { return hwnd_; }

  // The window class all windows share; true when registered (by now or before).
  static bool register_class();
  [[nodiscard]] std::expected<void, std::string> create();
  [[nodiscard]] std::expected<void, runtime::CreationError> attach_web_view();
  void queue(const PageDelivery& d) { pending_.push_back(d); }
  void flush();
  void apply_theme();
  void release_web_view();

 private:
  using CreationResult = std::expected<void, runtime::CreationError>;

  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  RECT client() const {
    RECT r{};
    if (hwnd_) GetClientRect(hwnd_, &r);
    return r;
  }
  bool frameless() const { return !config_.decorations; }
  int top_border() const;
  void update_bounds();
  // A minimized or hidden window's web view is told so: it stops drawing and its page is hidden.
  void set_view_visible(bool visible);
  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);

  template <class Source, class Handler, class Args>
  CreationResult subscribe(HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*,
                                                                    webview2::EventToken*),
                           void (WebViewWindow::*on)(Args*), const char* what);
  void on_resource(webview2::ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_message(webview2::ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_navigation(webview2::ICoreWebView2NavigationStartingEventArgs* args);
  void on_new_window(webview2::ICoreWebView2NewWindowRequestedEventArgs* args);
  void on_permission(webview2::ICoreWebView2PermissionRequestedEventArgs* args);
  void on_process_failed(webview2::ICoreWebView2ProcessFailedEventArgs* args);
  void on_key(webview2::ICoreWebView2AcceleratorKeyPressedEventArgs* args);
  void refused(std::string uri);

  WindowsBackend::Impl& impl_;
  WindowConfig config_;
  HWND hwnd_ = nullptr;
  webview2::Com<webview2::ICoreWebView2Controller> controller_;
  webview2::Com<webview2::ICoreWebView2> view_;
  std::vector<PageDelivery> pending_;
  int last_width_ = -1;
  int last_height_ = -1;
  bool reloaded_ = false;
  bool view_visible_ = false;
};

}  // namespace tovrin::webhost
