#include <tovrin/webhost/windows.hpp>

#include <fmt/format.h>
#include <shlwapi.h>
#include <uxtheme.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <vector>

#include <tovrin/webhost/assets.hpp>
#include <tovrin/webhost/folders.hpp>
#include <tovrin/webhost/permissions.hpp>

#include "../bridge.hpp"
#include "../portable/browser_keys.hpp"
#include "runtime_loader.hpp"
#include "../portable/start_failure.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/win/text.hpp"
#include "webview2_com.hpp"

namespace tovrin::webhost {

using namespace webview2;

namespace {

#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif
constexpr int kDefaultDpi = 96;
constexpr const char* kOrigin = "http://tovrin.localhost";
constexpr const wchar_t* kWindowClass = L"TovrinWebViewWindow";
constexpr const wchar_t* kWakeClass = L"TovrinWebViewWake";
constexpr UINT kWakeMessage = WM_APP + 1;
// Runs what the web view's event handlers left to do once they have returned.
constexpr UINT kDeferredMessage = WM_APP + 2;
constexpr WORD kIconResource = 32512;

#ifdef NDEBUG
constexpr bool kReleaseBuild = true;
#else
constexpr bool kReleaseBuild = false;
#endif

// The page's own background in the light and dark palettes, shown until it paints.
constexpr COLORREF kLightBackground = RGB(0xf6, 0xf4, 0xfb);
constexpr COLORREF kDarkBackground = RGB(0x11, 0x0e, 0x1a);

// System functions newer than some supported Windows versions (or missing under Wine): looked up
// at run time, each with a fallback.
struct SystemFunctions {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using MetricsForDpi = int(WINAPI*)(int, UINT);
  using SetDpiAwareness = BOOL(WINAPI*)(HANDLE);
  using ExtendFrame = HRESULT(WINAPI*)(HWND, const MARGINS*);
  using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

  DpiForWindow dpi_for_window = nullptr;
  MetricsForDpi metrics_for_dpi = nullptr;
  SetDpiAwareness set_dpi_awareness = nullptr;
  ExtendFrame extend_frame = nullptr;
  SetWindowAttribute set_window_attribute = nullptr;

  static const SystemFunctions& get() {
    static const SystemFunctions functions = [] {
      SystemFunctions f;
      HMODULE user32 = GetModuleHandleW(L"user32.dll");
      auto find = [](HMODULE module, const char* name) -> void* {
        return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
      };
      f.dpi_for_window = reinterpret_cast<DpiForWindow>(find(user32, "GetDpiForWindow"));
      f.metrics_for_dpi = reinterpret_cast<MetricsForDpi>(find(user32, "GetSystemMetricsForDpi"));
      f.set_dpi_awareness =
          reinterpret_cast<SetDpiAwareness>(find(user32, "SetProcessDpiAwarenessContext"));
      HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      f.extend_frame = reinterpret_cast<ExtendFrame>(find(dwm, "DwmExtendFrameIntoClientArea"));
      f.set_window_attribute =
          reinterpret_cast<SetWindowAttribute>(find(dwm, "DwmSetWindowAttribute"));
      return f;
    }();
    return functions;
  }
};

UINT dpi_of(HWND hwnd) {
  const auto& f = SystemFunctions::get();
  UINT dpi = f.dpi_for_window && hwnd ? f.dpi_for_window(hwnd) : 0;
  if (dpi == 0) {
    HDC dc = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(nullptr, dc);
  }
  return dpi ? dpi : static_cast<UINT>(kDefaultDpi);
}

int metric(int index, UINT dpi) {
  const auto& f = SystemFunctions::get();
  if (f.metrics_for_dpi) return f.metrics_for_dpi(index, dpi);
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), kDefaultDpi);
}

// The thickness of the sizing frame around a window at this DPI.
int frame_x(UINT dpi) {
  return metric(SM_CXSIZEFRAME, dpi) + metric(SM_CXPADDEDBORDER, dpi);
}
int frame_y(UINT dpi) {
  return metric(SM_CYSIZEFRAME, dpi) + metric(SM_CXPADDEDBORDER, dpi);
}

int scale(int logical, UINT dpi) {
  return MulDiv(logical, static_cast<int>(dpi), kDefaultDpi);
}

// Whether the user's apps follow the dark theme (Settings > Personalization > Colors).
bool apps_use_dark_theme() {
  DWORD light = 1;
  DWORD size = sizeof light;
  if (RegGetValueW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
    return false;
  }
  return light == 0;
}

std::string take(LPWSTR text) {
  if (!text) return {};
  std::string out = win::from_wide(text);
  CoTaskMemFree(text);
  return out;
}

std::string hresult_text(HRESULT hr) {
  return fmt::format("error 0x{:08x}", static_cast<std::uint32_t>(hr));
}

}  // namespace

class Win;

struct WindowsBackend::Impl {
  WindowsOptions options;
  BackendHost* host = nullptr;
  std::string token = detail::random_token();
  std::wstring bridge;
  Com<ICoreWebView2Environment> environment;
  std::map<std::string, std::unique_ptr<Win>, std::less<>> windows;
  std::vector<std::unique_ptr<Win>> closed;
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

  void show_error(const std::string& text) {
    const std::string title = host ? host->context().product_name : std::string("Error");
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (options.show_error) {
      options.show_error(title, text);
    } else {
      MessageBoxW(nullptr, win::to_wide(text).c_str(), win::to_wide(title).c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
  }
  // The runtime runs no nested message loop inside its event handlers: a message box, the shell
  // opening a program, or a command that does either waits until the handler has returned.
  void defer(std::function<void()> task) {
    deferred.push_back(std::move(task));
    if (HWND w = wake_window.load()) PostMessageW(w, kDeferredMessage, 0, 0);
  }
  void run_deferred() {
    while (!deferred.empty()) {
      auto task = std::move(deferred.front());
      deferred.pop_front();
      task();
    }
  }
  // A failure after start-up that the window cannot survive: tell the user and end. Called from
  // the web view's handlers.
  void fail(std::string text) {
    if (quitting || failing) return;
    failing = true;
    defer([this, text = std::move(text)] {
      if (quitting) return;
      show_error(text);
      quit(1);
    });
  }
  void quit(int code) {
    exit_code = code;
    quitting = true;
    PostQuitMessage(code);
  }
  void window_destroyed(Win* win);
  void refresh_theme();
  COLORREF background_color() const { return dark ? kDarkBackground : kLightBackground; }
};

class Win final : public BackendWindow {
 public:
  Win(WindowsBackend::Impl& impl, WindowConfig config) : impl_(impl), config_(std::move(config)) {}

  void minimize() override {
    if (hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
  }
  void unminimize() override {
    // Only from minimized: a restore would also take a maximized window back to its old size.
    if (!hwnd_ || !IsIconic(hwnd_)) return;
    ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
  }
  void maximize() override {
    if (hwnd_ && config_.resizable) ShowWindow(hwnd_, SW_MAXIMIZE);
  }
  void unmaximize() override {
    if (hwnd_ && IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  }
  void close() override {
    if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  }
  void set_focus() override {
    if (!hwnd_) return;
    if (IsIconic(hwnd_)) {
      ShowWindow(hwnd_, SW_RESTORE);
    } else if (!IsWindowVisible(hwnd_)) {
      ShowWindow(hwnd_, SW_SHOW);
    }
    // Granted when this process may take the foreground: the user's last input was ours, or the
    // process that had it allowed us (a second start of the app does).
    SetForegroundWindow(hwnd_);
    if (controller_) controller_->MoveFocus(kMoveFocusProgrammatic);
  }
  void start_dragging() override {
    if (!hwnd_) return;
    // The press went to the web view; the system's move loop (with snapping) takes it over as
    // if the caption had been pressed, while the button is still down.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (GetAsyncKeyState(button) >= 0) return;
    POINT at{};
    GetCursorPos(&at);
    ReleaseCapture();
    PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
  }
  bool is_minimized() const override { return hwnd_ && IsIconic(hwnd_); }
  bool is_maximized() const override { return hwnd_ && IsZoomed(hwnd_); }
  int width() const override { return client().right; }
  int height() const override { return client().bottom; }

  const WindowConfig& config() const { return config_; }
  HWND hwnd() const { return hwnd_; }

  [[nodiscard]] std::expected<void, std::string> create();
  [[nodiscard]] std::expected<void, runtime::CreationError> attach_web_view();
  void queue(const PageDelivery& d) { pending_.push_back(d); }
  void flush();
  void apply_theme();
  void release_web_view() {
    if (controller_) controller_->Close();
    view_.reset();
    controller_.reset();
    view_visible_ = false;
  }

  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 private:
  RECT client() const {
    RECT r{};
    if (hwnd_) GetClientRect(hwnd_, &r);
    return r;
  }
  bool frameless() const { return !config_.decorations; }
  // The strip along the top of a frameless window that resizes it: the web view covers the rest
  // of the client area, and the other edges are the system's own sizing frame. No thicker than
  // that frame, which is what the system itself gives a resize edge.
  int top_border() const {
    if (!frameless() || !config_.resizable || IsZoomed(hwnd_)) return 0;
    const UINT dpi = dpi_of(hwnd_);
    return std::min(scale(4, dpi), frame_y(dpi));
  }
  void update_bounds();
  // A minimized or hidden window's web view is told so: it stops drawing and its page is hidden.
  void set_view_visible(bool visible);
  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
  void on_resource(ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_navigation(ICoreWebView2NavigationStartingEventArgs* args);
  void on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
  void refused(std::string uri);

  WindowsBackend::Impl& impl_;
  WindowConfig config_;
  HWND hwnd_ = nullptr;
  Com<ICoreWebView2Controller> controller_;
  Com<ICoreWebView2> view_;
  std::vector<PageDelivery> pending_;
  int last_width_ = -1;
  int last_height_ = -1;
  bool reloaded_ = false;
  bool view_visible_ = false;
};

// ---- the native window ----

std::expected<void, std::string> Win::create() {
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!config_.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  hwnd_ = CreateWindowExW(0, kWindowClass, win::to_wide(config_.title).c_str(), style, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (!hwnd_) {
    return std::unexpected(
        fmt::format("cannot create window {}: {}", config_.label, win::system_error_text(GetLastError())));
  }
  // The inner size in logical pixels at the DPI of the monitor Windows placed the window on.
  const UINT dpi = dpi_of(hwnd_);
  int w = scale(config_.width, dpi);
  int h = scale(config_.height, dpi);
  if (frameless()) {
    w += 2 * frame_x(dpi);
    h += frame_y(dpi);
  } else {
    RECT r{0, 0, w, h};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    w = r.right - r.left;
    h = r.bottom - r.top;
  }
  SetWindowPos(hwnd_, nullptr, 0, 0, w, h,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (frameless()) {
    // The shadow and thin border of a normal window, around a client area that fills it. The
    // frame reaches into the bottom edge, under the web view: reaching into the top, the system
    // would draw its own frame colour over the resize strip there, which is the page's.
    if (const auto extend = SystemFunctions::get().extend_frame) {
      const MARGINS margins{0, 0, 0, 1};
      extend(hwnd_, &margins);
    }
  }
  apply_theme();
  if (config_.visible) {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
  }
  return {};
}

void Win::apply_theme() {
  if (!hwnd_) return;
  if (const auto set = SystemFunctions::get().set_window_attribute) {
    const BOOL dark = impl_.dark;
    constexpr DWORD kUseImmersiveDarkMode = 20;
    set(hwnd_, kUseImmersiveDarkMode, &dark, sizeof dark);
  }
  if (controller_) {
    if (auto c2 = controller_.query<ICoreWebView2Controller2>()) {
      const COLORREF c = impl_.background_color();
      c2->put_DefaultBackgroundColor(Color{255, GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win::update_bounds() {
  if (!controller_ || !hwnd_) return;
  RECT r = client();
  r.top = std::min<LONG>(r.bottom, r.top + top_border());
  controller_->put_Bounds(r);
}

void Win::set_view_visible(bool visible) {
  if (!controller_ || visible == view_visible_) return;
  view_visible_ = visible;
  controller_->put_IsVisible(visible ? TRUE : FALSE);
}

LRESULT CALLBACK Win::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* win = reinterpret_cast<Win*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!win) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    win->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_NCCREATE) win->hwnd_ = hwnd;
  return win->handle(msg, wp, lp);
}

LRESULT Win::handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCALCSIZE:
      if (wp && frameless()) {
        // No caption and no top frame: the system keeps its sizing frame left, right and below
        // (invisible on Windows 10 and 11). A maximized window reaches past the screen by the
        // frame's thickness; its client area starts at the screen's edge.
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
        const LONG top = params->rgrc[0].top;
        const LRESULT r = DefWindowProcW(hwnd_, msg, wp, lp);
        params->rgrc[0].top = top;
        if (IsZoomed(hwnd_)) params->rgrc[0].top += frame_y(dpi_of(hwnd_));
        return r;
      }
      break;
    case WM_NCHITTEST:
      if (frameless()) {
        const LRESULT hit = DefWindowProcW(hwnd_, msg, wp, lp);
        if (hit != HTCLIENT || !config_.resizable || IsZoomed(hwnd_)) return hit;
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ScreenToClient(hwnd_, &at);
        if (at.y >= top_border()) return HTCLIENT;
        const int corner = frame_x(dpi_of(hwnd_));
        if (at.x < corner) return HTTOPLEFT;
        if (at.x >= client().right - corner) return HTTOPRIGHT;
        return HTTOP;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      const UINT dpi = dpi_of(hwnd_);
      int w = scale(config_.min_width, dpi);
      int h = scale(config_.min_height, dpi);
      if (frameless()) {
        w += 2 * frame_x(dpi);
        h += frame_y(dpi);
      }
      if (config_.min_width > 0) info->ptMinTrackSize.x = w;
      if (config_.min_height > 0) info->ptMinTrackSize.y = h;
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      update_bounds();
      return 0;
    }
    case WM_SIZE:
      update_bounds();
      if (wp == SIZE_MINIMIZED || wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED) {
        set_view_visible(wp != SIZE_MINIMIZED);
      }
      if (wp != SIZE_MINIMIZED) {
        const int w = LOWORD(lp), h = HIWORD(lp);
        if (w != last_width_ || h != last_height_) {
          last_width_ = w;
          last_height_ = h;
          if (impl_.host) impl_.host->window_resized(config_.label, w, h);
        }
      }
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      break;
    case WM_SHOWWINDOW:
      set_view_visible(wp && !IsIconic(hwnd_));
      break;
    case WM_ACTIVATE: {
      // The system's own handling first (it sets the focus to this window), then the keyboard
      // goes on to the page, unless the window is being activated minimized.
      const LRESULT r = DefWindowProcW(hwnd_, msg, wp, lp);
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && controller_) {
        controller_->MoveFocus(kMoveFocusProgrammatic);
      }
      return r;
    }
    case WM_SETFOCUS:
      // The frame itself takes no keys: after Alt+Tab typing goes on in the page.
      if (controller_ && !IsIconic(hwnd_)) controller_->MoveFocus(kMoveFocusProgrammatic);
      return 0;
    case WM_SETTINGCHANGE:
      if (lp && std::wstring_view(reinterpret_cast<const wchar_t*>(lp)) == L"ImmersiveColorSet") {
        impl_.refresh_theme();
      }
      break;
    case WM_ERASEBKGND: {
      RECT r = client();
      FillRect(reinterpret_cast<HDC>(wp), &r, impl_.background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      FillRect(dc, &ps.rcPaint, impl_.background);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      release_web_view();
      impl_.window_destroyed(this);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// ---- the web view ----

std::expected<void, runtime::CreationError> Win::attach_web_view() {
  using runtime::CreationError;
  const auto cancelled = [] {
    return std::unexpected(CreationError{.code = E_ABORT, .cancelled = true});
  };
  const auto failure = [](HRESULT hr, std::string text, bool creation = false) {
    return std::unexpected(CreationError{
        .code = hr,
        .text = std::move(text),
        .may_retry = creation && detail::worth_retrying(static_cast<std::uint32_t>(hr))});
  };
  auto creation = std::make_shared<runtime::PendingValue<Com<ICoreWebView2Controller>>>();
  const HRESULT started = impl_.environment->CreateCoreWebView2Controller(
      hwnd_, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                 [creation](HRESULT error, ICoreWebView2Controller* created) -> HRESULT {
                   creation->result = error;
                   if (SUCCEEDED(error) && created) {
                     created->AddRef();
                     Com<ICoreWebView2Controller> controller(created);
                     // Nobody waits for it any more: it must not live on in a window that has gone.
                     if (creation->abandoned) {
                       controller->Close();
                     } else {
                       creation->value = std::move(controller);
                     }
                   }
                   creation->done = true;
                   return S_OK;
                 })
                 .get());
  if (FAILED(started)) {
    return failure(started,
                   fmt::format("the web view could not be created ({})", hresult_text(started)),
                   true);
  }
  if (!runtime::wait_for(*creation)) return cancelled();
  // The window was closed meanwhile: the runtime answers E_ABORT.
  if (creation->result == E_ABORT || !hwnd_) {
    if (creation->value) creation->value->Close();
    return cancelled();
  }
  if (FAILED(creation->result) || !creation->value) {
    const HRESULT code = FAILED(creation->result) ? creation->result : E_POINTER;
    return failure(code, fmt::format("the web view could not be created ({})", hresult_text(code)),
                   true);
  }
  controller_ = std::move(creation->value);

  auto check = [&failure](HRESULT hr, const char* what) -> std::expected<void, CreationError> {
    if (SUCCEEDED(hr)) return {};
    return failure(hr, fmt::format("the web view refused {} ({})", what, hresult_text(hr)));
  };
  TOVRIN_TRY_VOID(check(controller_->get_CoreWebView2(view_.put()), "its page"));
  if (!view_) return failure(E_POINTER, "the web view has no page");

  // The bridge must be in place before the page loads, and adding it completes later: it is asked
  // for first and waited for just before the page is loaded.
  auto bridge = std::make_shared<runtime::Pending>();
  TOVRIN_TRY_VOID(
      check(view_->AddScriptToExecuteOnDocumentCreated(
                impl_.bridge.c_str(),
                callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                    [bridge](HRESULT error, LPCWSTR) -> HRESULT {
                      bridge->result = error;
                      bridge->done = true;
                      return S_OK;
                    })
                    .get()),
            "the bridge script"));

  Com<ICoreWebView2Settings> settings;
  TOVRIN_TRY_VOID(check(view_->get_Settings(settings.put()), "its settings"));
  settings->put_IsZoomControlEnabled(config_.zoom_hotkeys ? TRUE : FALSE);
  // The web view's own context menu stays: the page cancels it everywhere but in text fields,
  // where it offers cut, copy and paste.
  if (kReleaseBuild) {
    settings->put_AreDevToolsEnabled(FALSE);
    // Older runtimes lack the switch; the key handler below stops the same keys.
    if (auto s3 = settings.query<ICoreWebView2Settings3>()) {
      s3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
  }
  apply_theme();

  EventToken token{};
  const std::wstring filter = win::to_wide(kOrigin) + L"/*";
  if (auto r = check(view_->AddWebResourceRequestedFilter(filter.c_str(), kResourceContextAll),
                     "the page's files");
      !r) {
    return r;
  }
  if (auto r = check(view_->add_WebResourceRequested(
                         callback<ICoreWebView2WebResourceRequestedEventHandler>(
                             [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a)
                                 -> HRESULT {
                               on_resource(a);
                               return S_OK;
                             })
                             .get(),
                         &token),
                     "the page's files");
      !r) {
    return r;
  }
  if (auto r = check(view_->add_WebMessageReceived(
                         callback<ICoreWebView2WebMessageReceivedEventHandler>(
                             [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a)
                                 -> HRESULT {
                               on_message(a);
                               return S_OK;
                             })
                             .get(),
                         &token),
                     "the page's messages");
      !r) {
    return r;
  }
  auto navigation = callback<ICoreWebView2NavigationStartingEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) -> HRESULT {
        on_navigation(a);
        return S_OK;
      });
  if (auto r = check(view_->add_NavigationStarting(navigation.get(), &token), "navigation");
      !r) {
    return r;
  }
  if (auto r = check(view_->add_FrameNavigationStarting(navigation.get(), &token), "navigation");
      !r) {
    return r;
  }
  if (auto r = check(view_->add_NewWindowRequested(
                         callback<ICoreWebView2NewWindowRequestedEventHandler>(
                             [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a)
                                 -> HRESULT {
                               on_new_window(a);
                               return S_OK;
                             })
                             .get(),
                         &token),
                     "new windows");
      !r) {
    return r;
  }
  if (auto r = check(view_->add_PermissionRequested(
                         callback<ICoreWebView2PermissionRequestedEventHandler>(
                             [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* a)
                                 -> HRESULT {
                               // The page asks for no permission; nothing else gets one.
                               a->put_State(kPermissionDeny);
                               return S_OK;
                             })
                             .get(),
                         &token),
                     "permission requests");
      !r) {
    return r;
  }
  if (auto r = check(view_->add_ProcessFailed(
                         callback<ICoreWebView2ProcessFailedEventHandler>(
                             [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a)
                                 -> HRESULT {
                               on_process_failed(a);
                               return S_OK;
                             })
                             .get(),
                         &token),
                     "process failures");
      !r) {
    return r;
  }
  if (auto r = check(controller_->add_AcceleratorKeyPressed(
                         callback<ICoreWebView2AcceleratorKeyPressedEventHandler>(
                             [this](ICoreWebView2Controller*,
                                    ICoreWebView2AcceleratorKeyPressedEventArgs* a) -> HRESULT {
                               on_key(a);
                               return S_OK;
                             })
                             .get(),
                         &token),
                     "key handling");
      !r) {
    return r;
  }

  if (!runtime::wait_for(*bridge) || !hwnd_) return cancelled();
  if (FAILED(bridge->result)) {
    return failure(bridge->result,
                   fmt::format("the web view did not take the page's bridge script ({})",
                               hresult_text(bridge->result)));
  }

  update_bounds();
  set_view_visible(IsWindowVisible(hwnd_) && !IsIconic(hwnd_));
  // The keyboard goes to the page when the window already has it.
  if (GetForegroundWindow() == hwnd_ && !IsIconic(hwnd_)) {
    controller_->MoveFocus(kMoveFocusProgrammatic);
  }
  std::string url = config_.url;
  while (url.starts_with('/')) url.erase(0, 1);
  const std::wstring address = win::to_wide(fmt::format("{}/{}", kOrigin, url));
  TOVRIN_TRY_VOID(check(view_->Navigate(address.c_str()), "to load the page"));
  return {};
}

void Win::flush() {
  if (pending_.empty() || !view_) return;
  const std::wstring batch = win::to_wide(detail::delivery_batch_json(pending_));
  pending_.clear();
  view_->PostWebMessageAsJson(batch.c_str());
}

void Win::on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
  Com<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  LPWSTR raw_uri = nullptr;
  LPWSTR raw_method = nullptr;
  request->get_Uri(&raw_uri);
  request->get_Method(&raw_method);
  const std::string uri = take(raw_uri);
  const std::string method = take(raw_method);
  const auto path = request_path(uri, kOrigin);
  if (!path) return;  // not ours: the filter lets nothing else through

  std::optional<ServedAsset> served;
  if (method == "GET" || method == "HEAD") {
    if (auto s = serve_asset(impl_.host->context().assets, *path)) served = std::move(*s);
  }
  Com<IStream> content;
  std::wstring headers;
  if (served) {
    content = Com<IStream>(SHCreateMemStream(reinterpret_cast<const BYTE*>(served->body.data()),
                                             static_cast<UINT>(served->body.size())));
    headers = win::to_wide("Content-Type: " + served->content_type);
  }
  Com<ICoreWebView2WebResourceResponse> response;
  const bool ok = served && content;
  const HRESULT hr = impl_.environment->CreateWebResourceResponse(
      ok ? content.get() : nullptr, ok ? 200 : 404, ok ? L"OK" : L"Not Found", headers.c_str(),
      response.put());
  if (FAILED(hr) || !response) return;
  args->put_Response(response.get());
  if (ok && impl_.options.on_served) impl_.options.on_served(config_.label, *path);
}

void Win::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR raw_source = nullptr;
  LPWSTR raw_text = nullptr;
  args->get_Source(&raw_source);
  const std::string source = take(raw_source);
  // The bridge posts text; anything else did not come from it.
  if (FAILED(args->TryGetWebMessageAsString(&raw_text)) || !raw_text) return;
  const std::string text = take(raw_text);
  switch (detail::classify_bridge_message(text, impl_.token)) {
    case detail::BridgeMessage::dropped:
      return;
    case detail::BridgeMessage::rendered:
      if (impl_.options.on_rendered) impl_.options.on_rendered(config_.label);
      return;
    case detail::BridgeMessage::call:
      break;
  }
  // The runtime raises this event for the main frame's document only. A command may open a
  // program or a page of Windows: it runs once this handler has returned.
  impl_.defer([&impl = impl_, sender = Sender{config_.label, true, origin_of(source)}, text] {
    if (impl.host) impl.host->page_message(sender, text);
  });
}

void Win::refused(std::string uri) {
  // The opener starts another program: after the handler has returned.
  impl_.defer([&impl = impl_, label = config_.label, uri = std::move(uri)] {
    if (impl.host) impl.host->navigation_refused(label, uri);
  });
}

void Win::on_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR raw_uri = nullptr;
  args->get_Uri(&raw_uri);
  const std::string uri = take(raw_uri);
  if (detail::navigation_allowed(uri, kOrigin)) return;
  // Never another origin in the window; what the user asked for goes to the opener instead.
  args->put_Cancel(TRUE);
  BOOL user = FALSE;
  args->get_IsUserInitiated(&user);
  if (user && origin_of(uri) != kOrigin) refused(uri);
}

void Win::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Never a second window.
  args->put_Handled(TRUE);
  LPWSTR raw_uri = nullptr;
  args->get_Uri(&raw_uri);
  const std::string uri = take(raw_uri);
  BOOL user = FALSE;
  args->get_IsUserInitiated(&user);
  if (user && origin_of(uri) != kOrigin) refused(uri);
}

void Win::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  ProcessFailedKind kind = kBrowserProcessExited;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  const std::string& product = impl_.host->context().product_name;
  if (kind == kBrowserProcessExited) {
    impl_.fail(detail::runtime_stopped_text(product, impl_.language));
    return;
  }
  if (kind != kRenderProcessExited && kind != kRenderProcessUnresponsive) return;
  if (!reloaded_ && view_) {
    // The page's process ended or hangs: load the page again, once.
    reloaded_ = true;
    view_->Reload();
    return;
  }
  impl_.fail(detail::page_failed_text(product, impl_.language));
}

void Win::on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  KeyEventKind kind = kKeyUp;
  UINT key = 0;
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return;
  if (kind != kKeyDown && kind != kSystemKeyDown) return;
  const detail::KeyModifiers modifiers{GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0,
                                       GetKeyState(VK_MENU) < 0 || kind == kSystemKeyDown};
  if (detail::browser_key_blocked(key, modifiers, kReleaseBuild, config_.zoom_hotkeys)) {
    args->put_Handled(TRUE);
  }
}

// ---- the backend ----

void WindowsBackend::Impl::window_destroyed(Win* win) {
  auto it = windows.find(win->config().label);
  if (it == windows.end() || it->second.get() != win) return;
  // Kept until the loop ends: this runs inside the window's own messages.
  closed.push_back(std::move(it->second));
  windows.erase(it);
  if (windows.empty() && !quitting) quit(exit_code);
}

void WindowsBackend::Impl::refresh_theme() {
  dark = apps_use_dark_theme();
  if (background) DeleteObject(background);
  background = CreateSolidBrush(background_color());
  for (auto& [label, win] : windows) win->apply_theme();
}

namespace {

LRESULT CALLBACK wake_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kWakeMessage || msg == kDeferredMessage) {
    auto* impl = reinterpret_cast<WindowsBackend::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!impl || !impl->host) return 0;
    if (msg == kDeferredMessage) {
      impl->run_deferred();
    } else {
      impl->wake_pending.store(false);
      impl->host->drain();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool register_classes() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW main{};
  main.cbSize = sizeof main;
  main.style = CS_HREDRAW | CS_VREDRAW;
  main.lpfnWndProc = Win::proc;
  main.hInstance = instance;
  main.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The taskbar's and the title's icon: the program's own, at the sizes the system uses.
  main.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  main.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  main.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&main) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  WNDCLASSEXW wake{};
  wake.cbSize = sizeof wake;
  wake.lpfnWndProc = wake_proc;
  wake.hInstance = instance;
  wake.lpszClassName = kWakeClass;
  if (!RegisterClassExW(&wake) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  return true;
}

}  // namespace

WindowsBackend::WindowsBackend(WindowsOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->bridge = win::to_wide(detail::bridge_script(impl_->token, kOrigin));
}

WindowsBackend::~WindowsBackend() = default;

std::string WindowsBackend::origin() const {
  return kOrigin;
}

int WindowsBackend::run(BackendHost& host) {
  auto& impl = *impl_;
  impl.host = &host;
  impl.exit_code = 0;
  impl.quitting = false;
  impl.failing = false;
  if (host.context().windows.empty()) {
    host.windows_created();
    return 0;
  }
  impl.language = detail::language_for(GetUserDefaultUILanguage());

  // Per-monitor DPI awareness: the manifest of the program asks for it already; a program without
  // one (the tests) asks here. Refused when it is set, which is fine.
  if (const auto set = SystemFunctions::get().set_dpi_awareness) {
    set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
  }
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  struct ComScope {
    bool initialized;
    ~ComScope() {
      if (initialized) CoUninitialize();
    }
  } com_scope{SUCCEEDED(com)};

  HWND wake = nullptr;
  auto cleanup = [&] {
    for (auto& [label, win] : impl.windows) win->release_web_view();
    while (!impl.windows.empty()) {
      HWND hwnd = impl.windows.begin()->second->hwnd();
      if (hwnd) {
        DestroyWindow(hwnd);
      } else {
        impl.windows.erase(impl.windows.begin());
      }
    }
    impl.closed.clear();
    impl.deferred.clear();
    impl.environment.reset();
    impl.wake_window.store(nullptr);
    if (wake) DestroyWindow(wake);
    if (impl.background) DeleteObject(impl.background);
    impl.background = nullptr;
    // A WM_QUIT left by a failure must not end the caller's next loop.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  };
  const std::string& product = host.context().product_name;
  auto fail_start = [&](detail::StartCause cause, const std::string& reason) {
    cleanup();
    impl.show_error(detail::start_failure_text(cause, product, reason, impl.language));
    return 1;
  };
  auto creation_failed = [&](const runtime::CreationError& error) {
    // The window was closed, or the app told to end, before the web view was there: nothing to
    // tell, and nothing went wrong.
    if (error.cancelled) {
      const int code = impl.exit_code;
      cleanup();
      return code;
    }
    return fail_start(detail::cause_of(static_cast<std::uint32_t>(error.code)), error.text);
  };

  if (!register_classes()) {
    return fail_start(detail::StartCause::failed,
                      fmt::format("cannot register the window class: {}",
                                  win::system_error_text(GetLastError())));
  }
  wake = CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
  if (!wake) {
    return fail_start(
        detail::StartCause::failed,
        fmt::format("cannot create a message window: {}", win::system_error_text(GetLastError())));
  }
  SetWindowLongPtrW(wake, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&impl));
  impl.wake_window.store(wake);
  PostMessageW(wake, kWakeMessage, 0, 0);  // what was queued before the window existed

  auto folders = resolve_folders(host.context());
  if (!folders) {
    return fail_start(detail::StartCause::failed,
                      fmt::format("no folder for the web view's data: {}", folders.error()));
  }
  std::error_code ec;
  std::filesystem::create_directories(folders->webview_data, ec);
  if (ec == std::errc::permission_denied || ec == std::errc::no_space_on_device) {
    return fail_start(ec == std::errc::permission_denied ? detail::StartCause::access_denied
                                                         : detail::StartCause::disk_full,
                      fmt::format("cannot create {}: {}",
                                  win::from_wide(folders->webview_data.wstring()), ec.message()));
  }

  auto runtime = runtime::find_installed_runtime();
  if (!runtime) {
    return fail_start(runtime.error().too_old ? detail::StartCause::runtime_too_old
                                              : detail::StartCause::no_runtime,
                      runtime.error().text);
  }
  auto entry = runtime::load_runtime(*runtime);
  if (!entry) return fail_start(detail::StartCause::failed, entry.error());

  impl.dark = apps_use_dark_theme();
  impl.background = CreateSolidBrush(impl.background_color());
  // A creation that fails is tried once more from a fresh environment, as the runtime asks,
  // unless the failure says that cannot help.
  for (int attempt = 0;; ++attempt) {
    const bool last = attempt > 0;
    auto environment =
        runtime::create_environment(*runtime, *entry, folders->webview_data.wstring());
    if (!environment) {
      if (!last && environment.error().may_retry) continue;
      return creation_failed(environment.error());
    }
    impl.environment = std::move(*environment);

    std::optional<runtime::CreationError> failed;
    for (const auto& config : host.context().windows) {
      auto it = impl.windows.find(config.label);
      if (it == impl.windows.end()) {
        auto win = std::make_unique<Win>(impl, config);
        auto* raw = win.get();
        impl.windows.emplace(config.label, std::move(win));
        if (auto created = raw->create(); !created) {
          return fail_start(detail::StartCause::failed, created.error());
        }
        it = impl.windows.find(config.label);
      }
      if (auto attached = it->second->attach_web_view(); !attached) {
        failed = std::move(attached.error());
        break;
      }
    }
    if (!failed) break;
    if (last || !failed->may_retry) return creation_failed(*failed);
    for (auto& [label, win] : impl.windows) win->release_web_view();
    impl.environment.reset();
  }

  host.windows_created();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  const int code = impl.exit_code;
  impl.quitting = true;
  cleanup();
  return code;
}

void WindowsBackend::wake() {
  impl_->wake_pending.store(true);
  if (HWND w = impl_->wake_window.load()) PostMessageW(w, kWakeMessage, 0, 0);
}

BackendWindow* WindowsBackend::window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.get();
}

void WindowsBackend::deliver(std::string_view label, const PageDelivery& delivery) {
  auto it = impl_->windows.find(label);
  if (it != impl_->windows.end()) it->second->queue(delivery);
}

void WindowsBackend::flush() {
  for (auto& [label, win] : impl_->windows) win->flush();
}

void WindowsBackend::quit(int code) {
  impl_->quit(code);
}

HWND WindowsBackend::native_window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second->hwnd();
}

}  // namespace tovrin::webhost
