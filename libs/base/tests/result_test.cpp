/*
 * Tests the TOVRIN_TRY macros. Each one either binds a successful std::expected or returns its
 * error from the calling function at once, and the _WRAP forms first put that error inside an
 * outer type. The _VOID forms check a std::expected<void, E> and bind nothing. Also tests
 * detail::error_text, which turns an error of several kinds into text, and the stderr report made
 * for an ignored error.
 */
#include "tovrin/base/result.hpp"

#include <gtest/gtest.h>

#include <system_error>

#include "tovrin/base/json.hpp"

namespace tovrin::base {
namespace {

struct Inner {
  std::string message;
};
struct Outer {
  Inner inner;
};

std::expected<int, Inner> number(bool ok) {
  if (ok) return 7;
  return std::unexpected(Inner{"no number"});
}
std::expected<void, Inner> check(bool ok) {
  if (ok) return {};
  return std::unexpected(Inner{"check failed"});
}

std::expected<int, Inner> doubled(bool ok) {
  // On failure this returns number's Inner error unchanged. On success n is dereferenced to reach
  // the value, so 7 becomes 14.
  TOVRIN_TRY(n, number(ok));
  return *n * 2;
}
std::expected<int, Outer> wrapped(bool ok) {
  // The Inner error comes back held in an Outer, so the error type changes while its message stays
  // the same.
  TOVRIN_TRY_WRAP(n, Outer, number(ok));
  return *n + 1;
}
std::expected<int, Inner> checked(bool ok, int& reached) {
  // If check fails, the function returns here and reached stays 0, which the test uses to prove
  // the early return.
  TOVRIN_TRY_VOID(check(ok));
  reached = 1;
  return 0;
}
std::expected<void, Outer> checked_wrapped(bool ok) {
  TOVRIN_TRY_VOID_WRAP(Outer, check(ok));
  return {};
}

TEST(Result, TryPassesTheErrorOnOrKeepsTheValue) {
  EXPECT_EQ(doubled(true).value(), 14);
  EXPECT_EQ(doubled(false).error().message, "no number");
  EXPECT_EQ(wrapped(true).value(), 8);
  EXPECT_EQ(wrapped(false).error().inner.message, "no number");

  int reached = 0;
  EXPECT_EQ(checked(false, reached).error().message, "check failed");
  EXPECT_EQ(reached, 0);
  EXPECT_TRUE(checked(true, reached));
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(checked_wrapped(false).error().inner.message, "check failed");
  EXPECT_TRUE(checked_wrapped(true));
}

struct Displayed {
  std::string display() const { return "shown"; }
};

// error_text accepts a plain string, a type with display(), a JsonError, a struct with a message
// field and a std::error_code, and uses that code's message().
TEST(Result, IgnoredErrorsAreNamedByTheirText) {
  EXPECT_EQ(detail::error_text(std::string("plain")), "plain");
  EXPECT_EQ(detail::error_text(Displayed{}), "shown");
  EXPECT_EQ(detail::error_text(JsonError{"bad json"}), "bad json");
  EXPECT_EQ(detail::error_text(Inner{"field"}), "field");
  EXPECT_EQ(detail::error_text(std::make_error_code(std::errc::permission_denied)),
            std::make_error_code(std::errc::permission_denied).message());

  testing::internal::CaptureStderr();
  detail::report_ignored_error("best effort", "disk full");
  // A successful result reports nothing, so the captured stderr holds only the one explicit
  // report.
  ignore_error(number(true), "never fails");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ignored error (best effort): disk full\n");
}

}  // namespace
}  // namespace tovrin::base
