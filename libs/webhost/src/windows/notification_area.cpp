/*
 * Shows one notification-area icon with a balloon from a detached thread that owns a hidden window
 * and its message loop. show_balloon starts the thread, which adds the icon and reports the
 * outcome through a promise that the caller blocks on. The window procedure reaches the thread's
 * Shown record through the window's user data. It removes the icon when the shell reports the
 * balloon gone or the linger timer fires. Destroying the window then posts WM_QUIT, which ends the
 * loop and the thread.
 */
#include "notification_area.hpp"

#include <fmt/format.h>

#include <future>

#include "tovrin/win/thread.hpp"
#include "window_icon.hpp"

namespace tovrin::webhost::detail {
namespace {

constexpr UINT kCallbackMessage = WM_APP + 7;
constexpr UINT_PTR kLingerTimer = 1;
constexpr UINT kIconId = 1;
constexpr const wchar_t* kClass = L"TovrinNotificationArea";

// Holds the icon's data for as long as its thread runs. The removed flag lets remove be called
// again without effect, since it can be reached from the balloon events, from the timer and once
// more after the loop ends.
struct Shown {
  NotifyIconFn notify;
  NOTIFYICONDATAW data{};
  bool removed = false;
  void remove() {
    if (removed) return;
    removed = true;
    notify(NIM_DELETE, &data);
    DestroyWindow(data.hWnd);
  }
};

// User data reads as null until SetWindowLongPtrW stores the Shown pointer, so before then only
// WM_DESTROY and default handling apply.
LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* shown = reinterpret_cast<Shown*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (shown && msg == kCallbackMessage) {
    // Version 4 callbacks carry the event in the low word of lParam.
    switch (LOWORD(lp)) {
      case NIN_BALLOONTIMEOUT:
      case NIN_BALLOONUSERCLICK:
      case NIN_BALLOONHIDE:
        shown->remove();
        return 0;
      default:
        return 0;
    }
  }
  if (shown && msg == WM_TIMER && wp == kLingerTimer) {
    shown->remove();
    return 0;
  }
  // Reached through remove's DestroyWindow: the quit message ends the thread's GetMessageW loop.
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HICON load_icon(int size_x, int size_y) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto* icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIcon),
                                             IMAGE_ICON, GetSystemMetrics(size_x),
                                             GetSystemMetrics(size_y), LR_DEFAULTCOLOR));
  return icon ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

void copy(wchar_t* out, std::size_t capacity, const std::wstring& text) {
  // Subtracting one keeps a slot for the terminator: a 64-unit title field takes at most 63 units.
  const std::wstring cut = cut_utf16(text, capacity - 1);
  std::copy(cut.begin(), cut.end(), out);
  out[cut.size()] = L'\0';
}

}  // namespace

// For max 3 and the units a, b, then a surrogate pair, unit 2 is a high surrogate, so only a and b
// remain.
std::wstring cut_utf16(std::wstring text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  // A high surrogate at the end would lose its partner.
  if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  text.resize(end);
  return text;
}

bool notification_area_present() {
  return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

std::expected<void, std::string> show_balloon(const Balloon& balloon, NotifyIconFn notify) {
  std::promise<std::expected<void, std::string>> added;
  auto result = added.get_future();
  const bool started = win::start_detached([balloon, notify = std::move(notify),
                                            added = std::move(added)]() mutable {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    // A hidden top-level window: the shell talks to it about the icon.
    HWND hwnd = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
      added.set_value(std::unexpected(std::string("no window for the notification area")));
      return;
    }
    Shown shown{std::move(notify)};
    auto& d = shown.data;
    d.cbSize = sizeof d;
    d.hWnd = hwnd;
    d.uID = kIconId;
    d.uFlags = NIF_ICON | NIF_TIP | NIF_INFO | NIF_MESSAGE | NIF_SHOWTIP;
    d.uCallbackMessage = kCallbackMessage;
    d.hIcon = load_icon(SM_CXSMICON, SM_CYSMICON);
    d.hBalloonIcon = load_icon(SM_CXICON, SM_CYICON);
    d.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    copy(d.szTip, std::size(d.szTip), balloon.tip);
    copy(d.szInfoTitle, std::size(d.szInfoTitle), balloon.title);
    copy(d.szInfo, std::size(d.szInfo), balloon.body);
    if (!shown.notify(NIM_ADD, &d)) {
      DestroyWindow(hwnd);
      added.set_value(
          std::unexpected(std::string("the notification area did not take the notification")));
      return;
    }
    // Set after NIM_ADD, as it applies to an icon already added. Version 4 is what puts the event
    // in the low word of lParam, where proc reads it.
    d.uVersion = NOTIFYICON_VERSION_4;
    shown.notify(NIM_SETVERSION, &d);
    // Only now, with the icon in place, does proc see the record. It points into this lambda's
    // frame, which lives until the loop below ends.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shown));
    SetTimer(hwnd, kLingerTimer, balloon.linger_ms, nullptr);
    // This unblocks the caller; from here on the balloon lives on this thread alone.
    added.set_value({});
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // The icon is normally gone already, so this only acts when the loop ended without a removal,
    // such as when GetMessageW fails.
    shown.remove();
  });
  if (!started)
    return std::unexpected(std::string("no thread could be started for the notification"));
  return result.get();
}

}  // namespace tovrin::webhost::detail
