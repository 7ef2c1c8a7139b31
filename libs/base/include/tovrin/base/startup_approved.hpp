#pragma once

// A program that starts with Windows: the Run key that lists it, the StartupApproved switch that
// Task Manager's Startup page and Settings' Startup apps keep beside it, and the FILETIME that
// switch is stamped with, apart from the registry calls themselves.
#include <array>
#include <cstdint>
#include <string_view>

namespace tovrin::base {

// Under HKEY_CURRENT_USER (the user's entries) or HKEY_LOCAL_MACHINE (everyone's); each value is
// one entry, its data the command line.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Under the same root: a value of the same name switches that Run value on or off.
inline constexpr wchar_t kStartupApprovedRunKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Only a value of one of the standard types (REG_NONE to REG_QWORD) is an entry.
bool run_value_is_entry(std::uint32_t type);

// The state value as Windows writes it: 02 and eleven zero bytes when on; 03, three zero bytes
// and the time it was switched off (FILETIME, least significant byte first) when off.
using StartupApprovedValue = std::array<std::uint8_t, 12>;
StartupApprovedValue startup_approved_value(bool enabled, std::int64_t filetime_now);

// Whether a state value leaves its entry on: off only when it is REG_BINARY and bit 0 of its first
// byte is set (03, 07); an empty value, or one of another type, is none Windows wrote and switches
// nothing off. An entry without a state value is on.
bool startup_approved_enabled(std::uint32_t type, std::string_view data);

// FILETIME: 100-nanosecond steps since 1601-01-01 00:00 UTC, as Windows' clock counts.
inline constexpr std::int64_t kFiletimeOf1970 = 116444736000000000;
inline constexpr std::int64_t kFiletimeStepsPerDay = 864000000000;

// The time, or 1970-01-01 when the clock stands before it: nothing we stamp or count dates from
// earlier than that.
std::int64_t filetime_at_least_1970(std::int64_t filetime);

// Whole days from 1970-01-01 UTC to the time (0 before 1970).
std::uint32_t days_since_1970(std::int64_t filetime);

}  // namespace tovrin::base
