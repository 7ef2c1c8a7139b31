// The native window: its class, its size and frame at the monitor's DPI, its theme, and the
// window procedure that keeps the web view fitted, shown and focused.
#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "system_look.hpp"
#include "tovrin/win/text.hpp"
#include "web_view_window.hpp"
#include "window_icon.hpp"

namespace tovrin::webhost {

using namespace webview2;
using namespace detail;

bool WebViewWindow::register_class() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW main{};
  main.cbSize = sizeof main;
  main.style = CS_HREDRAW | CS_VREDRAW;
  main.lpfnWndProc = proc;
  main.hInstance = instance;
  main.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The taskbar's and the title's icon: the program's own, at the sizes the system uses.
  main.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  main.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  main.lpszClassName = kWindowClass;
  return RegisterClassExW(&main) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void WebViewWindow::minimize() {
  // Minimized once more, the system would hand the front to the next window all the same.
  if (hwnd_ && !IsIconic(hwnd_)) ShowWindow(hwnd_, SW_MINIMIZE);
}

void WebViewWindow::unminimize() {
  // Only from minimized: a restore would also take a maximized window back to its old size.
  if (!hwnd_ || !IsIconic(hwnd_)) return;
  ShowWindow(hwnd_, SW_RESTORE);
  SetForegroundWindow(hwnd_);
}

void WebViewWindow::maximize() {
  if (hwnd_ && config_.resizable) ShowWindow(hwnd_, SW_MAXIMIZE);
}

void WebViewWindow::unmaximize() {
  if (hwnd_ && IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
}

void WebViewWindow::close() {
  if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void WebViewWindow::set_focus() {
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

void WebViewWindow::start_dragging() {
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

// The strip along the top of a frameless window that resizes it: the web view covers the rest of
// the client area, and the other edges are the system's own sizing frame. No thicker than that
// frame, which is what the system itself gives a resize edge.
int WebViewWindow::top_border() const {
  if (!frameless() || !config_.resizable || IsZoomed(hwnd_)) return 0;
  const UINT dpi = dpi_of(hwnd_);
  return std::min(scale(4, dpi), frame_y(dpi));
}

std::expected<void, std::string> WebViewWindow::create() {
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!config_.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  hwnd_ = CreateWindowExW(0, kWindowClass, win::to_wide(config_.title).c_str(), style,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                          nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) {
    return std::unexpected(fmt::format("cannot create window {}: {}", config_.label,
                                       win::system_error_text(GetLastError())));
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
  if (config_.visible && config_.minimized) {
    // Straight to the taskbar, never in front or holding the keyboard, however long the web
    // view takes to come.
    ShowWindow(hwnd_, SW_SHOWMINNOACTIVE);
  } else if (config_.visible) {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
  }
  return {};
}

void WebViewWindow::apply_theme() {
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

void WebViewWindow::update_bounds() {
  if (!controller_ || !hwnd_) return;
  RECT r = client();
  r.top = std::min<LONG>(r.bottom, r.top + top_border());
  controller_->put_Bounds(r);
}

void WebViewWindow::set_view_visible(bool visible) {
  if (!controller_ || visible == view_visible_) return;
  view_visible_ = visible;
  controller_->put_IsVisible(visible ? TRUE : FALSE);
}

LRESULT CALLBACK WebViewWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<WebViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_NCCREATE) window->hwnd_ = hwnd;
  return window->handle(msg, wp, lp);
}

LRESULT WebViewWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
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

}  // namespace tovrin::webhost
