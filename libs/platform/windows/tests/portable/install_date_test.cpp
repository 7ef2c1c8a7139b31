/*
 * Checks the day counting behind install dates. days_from_civil counts days from 1970-01-01 and
 * lets a day number run past a month's end into the next month. parse_install_date reads an
 * eight-digit YYYYMMDD text, with white space trimmed, as the count of days before a given today.
 */
#include <gtest/gtest.h>

#include "install_date.hpp"

namespace tovrin::platform_windows {
namespace {

TEST(InstallDate, CivilDaysRollPastTheMonthsEnd) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  // February 2023 has 28 days, so day 31 is three days past its end: March 3.
  EXPECT_EQ(days_from_civil(2023, 2, 31), days_from_civil(2023, 3, 3));
  EXPECT_EQ(days_from_civil(2024, 4, 31), days_from_civil(2024, 5, 1));
}

TEST(InstallDate, EightDigitsFrom1990UpToToday) {
  const std::uint32_t today = static_cast<std::uint32_t>(days_from_civil(2024, 1, 20));
  // Today is 2024-01-20, so 20240115 is 5 days back and 20240121 lies ahead and is refused. Dates
  // before 1990, month 13, day 0, separators, seven digits and non-ASCII digits are refused, while
  // 31 February is taken as 3 March.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"20240115", 5},
      {"  20240115\t", 5},
      {"20240120", 0},
      {"20240121", std::nullopt},
      {"2024-01-15", std::nullopt},
      {"2024011", std::nullopt},
      {"19891231", std::nullopt},
      {"19900101", static_cast<std::uint32_t>(today - days_from_civil(1990, 1, 1))},
      {"20241301", std::nullopt},
      {"20240100", std::nullopt},
      {"20230231", static_cast<std::uint32_t>(today - days_from_civil(2023, 3, 3))},
      {"２０２４０１１５", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_install_date(text, today), want) << text;
  // A clock before 1970 counts as day 0: every valid date lies after it.
  EXPECT_EQ(parse_install_date("20240115", 0), std::nullopt);
}

}  // namespace
}  // namespace tovrin::platform_windows
