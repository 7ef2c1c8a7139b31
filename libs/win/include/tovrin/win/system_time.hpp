#pragma once

#include <windows.h>

#include <cstdint>

namespace tovrin::win {

// The current system time at full precision, as a FILETIME count.
inline std::int64_t system_filetime_now() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime);
}

}  // namespace tovrin::win
