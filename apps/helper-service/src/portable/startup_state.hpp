#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "operations.hpp"

namespace tovrin::service {

// 1970-01-01 00:00 UTC as a FILETIME (100-nanosecond steps since 1601).
inline constexpr std::uint64_t kUnixEpochFiletime = 116444736000000000ull;

// The StartupApproved\Run state value: 02 and eleven zero bytes when enabled; 03 00 00 00 and the
// time it was switched off (a FILETIME, least significant byte first, never before 1970).
std::array<std::uint8_t, 12> startup_state_bytes(bool enabled, std::uint64_t filetime_now);

// Where the machine-wide startup entries live; tests point it at a key of their own.
struct StartupKeys {
  std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  std::wstring approved =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  bool machine = true;  // HKEY_LOCAL_MACHINE; false: HKEY_CURRENT_USER (tests)
};

using FiletimeClock = std::function<std::uint64_t()>;
std::uint64_t system_filetime_now();

// Switches an entry of the Run key on or off through its StartupApproved\Run value. NotFound when
// the Run key has no value of that name.
[[nodiscard]] PlatformResult<void> set_machine_startup(const StartupKeys& keys,
                                                       const std::string& name, bool enabled,
                                                       const FiletimeClock& now);

}  // namespace tovrin::service
