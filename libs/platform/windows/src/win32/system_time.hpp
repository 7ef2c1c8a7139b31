#pragma once

#include <windows.h>

#include <cstdint>

namespace tovrin::platform_windows {

// The current system time at full precision, as a FILETIME count.
inline std::int64_t precise_system_time() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime);
}

}  // namespace tovrin::platform_windows
