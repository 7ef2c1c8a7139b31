/*
 * Checks the text conversions: lone surrogates survive the WTF-8 round trip but become U+FFFD in
 * plain UTF-8. Error text must be the system's one-line message followed by its code, and HRESULTs
 * print as eight hex digits. It also checks that UniqueHandle treats INVALID_HANDLE_VALUE as no
 * handle, hands its handle over on a move and closes it on reset.
 */
#include <gtest/gtest.h>

#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::win {
namespace {

TEST(Text, PathsRoundTripAndErrorsCarryTheirCode) {
  const std::wstring lone_surrogate = L"a\xD800z";
  EXPECT_EQ(to_wide(from_wide_wtf8(lone_surrogate)), lone_surrogate);
  // EF BF BD is U+FFFD in UTF-8, standing in for the lone surrogate.
  EXPECT_EQ(from_wide(lone_surrogate), "a\xEF\xBF\xBDz");
  EXPECT_EQ(to_wide("Кава"), L"Кава");

  std::string text = system_error_text(ERROR_FILE_NOT_FOUND);
  // The system's own message, its line break gone, before the code.
  ASSERT_TRUE(text.ends_with(" (os error 2)")) << text;
  EXPECT_GT(text.size(), std::string(" (os error 2)").size());
  // No CR or LF may remain once the trailing line break is trimmed.
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

  EXPECT_EQ(hresult_text(E_FAIL), "error 0x80004005");
  // Success codes are formatted too, zero-padded to eight digits.
  EXPECT_EQ(hresult_text(S_OK), "error 0x00000000");
}

TEST(Handles, AFailedCallsSentinelIsNoHandleAndMovesHandOver) {
  UniqueHandle none(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(none.valid());
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  HANDLE raw = event.get();
  UniqueHandle moved(std::move(event));
  // The moved-from handle must no longer hold the event, so it can't close it a second time.
  EXPECT_FALSE(event.valid());
  EXPECT_EQ(moved.get(), raw);
  moved.reset();
  DWORD flags = 0;
  // reset closed the raw handle, so querying it now fails.
  EXPECT_FALSE(GetHandleInformation(raw, &flags));  // closed
}

}  // namespace
}  // namespace tovrin::win
