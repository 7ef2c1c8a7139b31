// Desktop notifications on Windows: the notification-area icon with its balloon, and its removal.

#include <gtest/gtest.h>

#include <mutex>

#include <tovrin/testing/test_env.hpp>

#include "windows/notification_area.hpp"

namespace tovrin::webhost::detail {
namespace {

struct Call {
  DWORD message;
  NOTIFYICONDATAW data;
};

TEST(NotificationArea, ShowsTheBalloonWithTheAppIconAndRemovesTheIconAfterwards) {
  std::mutex mu;
  std::vector<Call> calls;
  test_support::Latch removed(1);
  Balloon balloon{L"Tovrin", L"Tovrin found 3 problems", L"Low disk space\nMany startup apps"};
  // The lambda stands in for the shell's notify call and accepts every message; the lock guards
  // `calls` because the removal is awaited through a latch and may come from a thread other than
  // the test's.
  auto shown = show_balloon(balloon, [&](DWORD message, NOTIFYICONDATAW* data) {
    {
      std::lock_guard lock(mu);
      calls.push_back({message, *data});
    }
    if (message == NIM_DELETE) removed.count_down();
    return TRUE;
  });
  ASSERT_TRUE(shown) << shown.error();

  Call added{};
  {
    std::lock_guard lock(mu);
    ASSERT_GE(calls.size(), 2u);
    added = calls[0];
    // The icon is added first, then switched to version 4 in a second call.
    EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_SETVERSION));
    EXPECT_EQ(calls[1].data.uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));
  }
  EXPECT_TRUE(added.data.uFlags & NIF_INFO);
  EXPECT_TRUE(added.data.uFlags & NIF_ICON);
  EXPECT_EQ(std::wstring(added.data.szInfoTitle), balloon.title);
  EXPECT_EQ(std::wstring(added.data.szInfo), balloon.body);
  EXPECT_EQ(std::wstring(added.data.szTip), L"Tovrin");
  // NIIF_USER makes the balloon show hBalloonIcon, which is checked just below.
  EXPECT_EQ(added.data.dwInfoFlags & NIIF_ICON_MASK, static_cast<DWORD>(NIIF_USER));
  EXPECT_NE(added.data.hBalloonIcon, nullptr);
  EXPECT_NE(added.data.hIcon, nullptr);

  // The shell says the balloon timed out: the icon goes.
  PostMessageW(added.data.hWnd, added.data.uCallbackMessage, 0, MAKELPARAM(NIN_BALLOONTIMEOUT, 0));
  // Blocks until the callback has seen NIM_DELETE after the timeout message posted to the icon's
  // window.
  removed.wait();
  std::lock_guard lock(mu);
  EXPECT_EQ(calls.back().message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(calls.back().data.uID, added.data.uID);
  EXPECT_EQ(calls.back().data.hWnd, added.data.hWnd);
}

TEST(NotificationArea, AnIconTheShellNeverClearsGoesAfterItsTime) {
  test_support::Latch removed(1);
  auto shown =
      show_balloon(Balloon{L"Tovrin", L"t", L"b", 50}, [&](DWORD message, NOTIFYICONDATAW*) {
        if (message == NIM_DELETE) removed.count_down();
        return TRUE;
      });
  ASSERT_TRUE(shown);
  removed.wait();
}

TEST(NotificationArea, ARefusedIconIsAFailureAndLongTextIsCut) {
  auto refused =
      show_balloon(Balloon{L"Tovrin", L"t", L"b"}, [](DWORD, NOTIFYICONDATAW*) { return FALSE; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the notification area did not take the notification");

  EXPECT_EQ(cut_utf16(L"short", 63), L"short");
  EXPECT_EQ(cut_utf16(std::wstring(70, L'a'), 63).size(), 63u);
  // A character outside the BMP is not cut in half.
  std::wstring text(62, L'a');
  // 62 units plus this two-unit pair make 64, over the limit of 63, so the whole pair is dropped
  // rather than keeping its first half.
  text += L"\xD83D\xDE00";
  EXPECT_EQ(cut_utf16(text, 63), std::wstring(62, L'a'));
}

}  // namespace
}  // namespace tovrin::webhost::detail
