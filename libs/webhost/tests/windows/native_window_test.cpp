// The WebView2 backend's native window under Wine: resizing, snapping and DPI, the title bar's
// commands, a minimized window and the keyboard.

#include "backend_fixture.hpp"

namespace tovrin::webhost {
namespace {

using NativeWindow = WebView2Backend;

TEST_F(NativeWindow, TheWindowResizesSnapsAndFollowsDpi) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  RECT frame{};
  GetWindowRect(w, &frame);
  RECT client{};
  GetClientRect(w, &client);
  const int border_x = (frame.right - frame.left - client.right) / 2;
  const int border_bottom = frame.bottom - frame.top - client.bottom;

  // Never smaller than the configured minimum inside.
  MINMAXINFO info{};
  SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 640 + 2 * border_x);
  EXPECT_EQ(info.ptMinTrackSize.y, 480 + border_bottom);
  SetWindowPos(w, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);

  // Resizing from the top strip and its corners (the other edges are the system frame).
  auto hit = [&](int x, int y) {
    POINT at{x, y};
    ClientToScreen(w, &at);
    return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  };
  EXPECT_EQ(hit(500, 1), HTTOP);
  EXPECT_EQ(hit(1, 1), HTTOPLEFT);
  EXPECT_EQ(hit(638, 1), HTTOPRIGHT);
  EXPECT_EQ(hit(500, 300), HTCLIENT);
  if (border_x > 0) {
    EXPECT_EQ(hit(-1, 300), HTLEFT);
  }

  // A new size: the web view follows, the page hears of it.
  SetWindowPos(w, nullptr, 0, 0, 900 + 2 * border_x, 650 + border_bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(contains(fake().lines("bounds "), "0 4 900 650")) << fake().log();
  bool resized = false;
  for (int i = 0; i < 100 && !resized; ++i) {
    for (const auto& item : fake().posted(true)) {
      resized = resized || (item.value("event", "") == "window-resized" &&
                            item["payload"] == base::Json{{"width", 900}, {"height", 650}});
    }
    if (!resized) fake().wait("post ", static_cast<int>(fake().lines("post ").size()) + 1, 200);
  }
  EXPECT_TRUE(resized) << fake().log();

  // A DPI change moves the window to the rectangle Windows suggests, and the web view with it.
  RECT suggested{10, 10, 10 + 960 + 2 * border_x, 10 + 700 + border_bottom};
  SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_TRUE(contains(fake().lines("bounds "), "0 4 960 700")) << fake().log();

  // Maximized: no resize strip, the web view fills the window. Maximized only once the window has
  // stood still where the DPI change put it, its thread having taken in the display's answers to
  // the moves so far: a late answer to an earlier move would restore the window after the
  // maximize, which no window manager here would do.
  RECT last{};
  GetWindowRect(w, &last);
  for (int i = 0, still = 0; i < 250 && still < 5; ++i) {
    SendMessageW(w, WM_NULL, 0, 0);
    Sleep(20);
    RECT now{};
    GetWindowRect(w, &now);
    still = EqualRect(&now, &last) ? still + 1 : 0;
    last = now;
  }
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  // The window manager may settle the maximized size a step later; the web view follows it there.
  bool fills = false;
  for (int i = 0; i < 250 && !fills; ++i) {
    GetClientRect(w, &client);
    fills = contains(fake().lines("bounds "),
                     "0 0 " + std::to_string(client.right) + " " + std::to_string(client.bottom));
    if (!fills) Sleep(20);
  }
  EXPECT_TRUE(fills) << fake().log();
  // It may still be moved there after that: a point taken before a move may fall outside the
  // window (nowhere), so the strip is judged once the window has stood still around the test.
  LRESULT top = HTNOWHERE;
  for (int i = 0; i < 250; ++i) {
    RECT before{}, after{};
    GetWindowRect(w, &before);
    top = hit(500, 1);
    GetWindowRect(w, &after);
    if (EqualRect(&before, &after) && top != HTNOWHERE) break;
    Sleep(20);
  }
  EXPECT_EQ(top, HTCLIENT);
}

TEST_F(NativeWindow, TheTitleBarsCommandsDriveTheWindow) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  const std::string t = token();
  const wchar_t* ours = L"http://tovrin.localhost/";
  int posts = 0;
  auto send = [&](int id, const char* cmd) {
    fake().message(ours, call(t, id, cmd, R"({"label":"main"})").c_str());
    posts = fake().wait("post ", posts + 1, kWait);
  };
  send(1, "plugin:window|toggle_maximize");
  EXPECT_TRUE(IsZoomed(w));
  send(2, "plugin:window|is_maximized");
  send(3, "plugin:window|internal_toggle_maximize");
  EXPECT_FALSE(IsZoomed(w));
  send(4, "plugin:window|minimize");
  EXPECT_TRUE(IsIconic(w));
  EXPECT_TRUE(IsWindowVisible(w));
  const auto items = fake().posted();
  bool answered = false;
  for (const auto& item : items)
    answered = answered || (item.value("reply", 0) == 2 && item["value"] == true);
  EXPECT_TRUE(answered) << fake().log();

  // Closing the window ends the app (its answer has no page left to go to).
  fake().message(ours, call(t, 5, "plugin:window|close", R"({"label":"main"})").c_str());
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(fake().lines("Close").size(), 1u);
}

// Minimized, the web view is told it is hidden (it stops drawing; the page's document.hidden is
// true) until the window is restored.

TEST_F(NativeWindow, AMinimizedWindowsWebViewIsHiddenUntilRestored) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_EQ(fake().lines("visible "), (std::vector<std::string>{"1", "0"})) << fake().log();
  // Moved or resized while minimized, it stays hidden.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(w, SW_RESTORE);
  ShowWindow(w, SW_MAXIMIZE);
  ShowWindow(w, SW_MINIMIZE);
  ShowWindow(w, SW_RESTORE);
  EXPECT_EQ(fake().lines("visible "), (std::vector<std::string>{"1", "0", "1", "0", "1"}))
      << fake().log();
}

TEST_F(NativeWindow, AMinimizedStartStaysOnTheTaskbarAndClosingEndsTheApp) {
  Running app({.minimized = true});
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  SendMessageW(w, WM_NULL, 0, 0);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_TRUE(IsWindowVisible(w));
  // Hidden to the web view from the minimize on, until the window is restored.
  EXPECT_EQ(fake().lines("visible ").back(), "0") << fake().log();
  SendMessageW(w, WM_NULL, 0, 0);
  EXPECT_EQ(fake().lines("visible ").back(), "0") << fake().log();
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.window(), nullptr);
}

// A start at log-in is on the taskbar from its first show: never a full window, never in front,
// never holding the keyboard, however long the web view takes; the web view comes hidden.
TEST_F(NativeWindow, AStartAtLogInIsMinimizedFromItsFirstShowUntilRestored) {
  {
    Running app;
    ASSERT_TRUE(app.loaded());
    EXPECT_EQ(fake().lines("parent"), std::vector<std::string>{" visible foreground"})
        << fake().log();
    PostMessageW(app.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(app.finish(), 0);
  }
  fake().reset();
  Running app({.start_minimized = true});
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  // While the web view was being made.
  EXPECT_EQ(fake().lines("parent"), std::vector<std::string>{" iconic visible"}) << fake().log();
  SendMessageW(w, WM_NULL, 0, 0);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_NE(GetForegroundWindow(), w);
  EXPECT_EQ(fake().lines("visible "), std::vector<std::string>{"0"}) << fake().log();
  EXPECT_TRUE(fake().lines("MoveFocus ").empty()) << fake().log();

  // The user restores it from the taskbar: the web view is shown again.
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(fake().lines("visible "), (std::vector<std::string>{"0", "1"})) << fake().log();
}

TEST_F(NativeWindow, TheKeyboardGoesToThePageWheneverTheWindowGetsIt) {
  Running app;
  ASSERT_TRUE(app.loaded());
  HWND w = app.window();
  const auto moves = [] { return fake().lines("MoveFocus ").size(); };
  ShowWindow(w, SW_MINIMIZE);
  const std::size_t minimized = moves();
  SendMessageW(w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  SendMessageW(w, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(moves(), minimized) << fake().log();
  ShowWindow(w, SW_RESTORE);
  const std::size_t restored = moves();
  SendMessageW(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  EXPECT_EQ(moves(), restored);
  SendMessageW(w, WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), 0);
  EXPECT_GT(moves(), restored);
  const std::size_t activated = moves();
  SendMessageW(w, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(moves(), activated + 1);
  EXPECT_EQ(fake().lines("MoveFocus ").back(), "0");  // programmatic
}

}  // namespace
}  // namespace tovrin::webhost
