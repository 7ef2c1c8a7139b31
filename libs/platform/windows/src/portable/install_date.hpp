#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin::platform_windows {

// Days from 1970-01-01 in the proleptic Gregorian calendar; a day past the month's end rolls
// into the next month.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// An Uninstall entry's InstallDate ("YYYYMMDD", blanks around allowed): days between it and
// today, absent when it is malformed, before 1990 or after today.
std::optional<std::uint32_t> parse_install_date(std::string_view text, std::uint32_t today_days);

}  // namespace tovrin::platform_windows
