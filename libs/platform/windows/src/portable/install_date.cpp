/*
 * Turns an Uninstall entry's InstallDate text into the number of days before a given today,
 * through a civil-date to day-number conversion.
 */
#include "install_date.hpp"

#include <string>

#include "tovrin/base/unicode.hpp"

namespace tovrin::platform_windows {

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<std::int64_t>(year - era * 400);
  const std::int64_t mp = (static_cast<std::int64_t>(month) + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + static_cast<std::int64_t>(day) - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Counts in years that start in March, so the leap day falls last. 1970-01-01 traces as year
  // 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 − 719468 = 0.
  return era * 146097 + doe - 719468;
}

std::optional<std::uint32_t> parse_install_date(std::string_view text, std::uint32_t today_days) {
  std::string t = base::trim_unicode(text);
  if (t.size() != 8) return std::nullopt;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  auto num = [&](std::size_t pos, std::size_t len) {
    unsigned v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) v = v * 10 + static_cast<unsigned>(t[i] - '0');
    return v;
  };
  unsigned year = num(0, 4), month = num(4, 2), day = num(6, 2);
  // Day 31 passes for every month; days_from_civil rolls 20230231 into March 3.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1990) return std::nullopt;
  std::int64_t diff = static_cast<std::int64_t>(today_days) - days_from_civil(year, month, day);
  if (diff < 0 || diff > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<std::uint32_t>(diff);
}

}  // namespace tovrin::platform_windows
