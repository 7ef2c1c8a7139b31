#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "operations.hpp"

namespace tovrin::service {

// 1970-01-01 00:00 UTC as a FILETIME (100-nanosecond steps since 1601).
inline constexpr std::uint64_t kUnixEpochFiletime = 116444736000000000ull;

// The StartupApproved\Run state value: 02 and eleven zero bytes when enabled; 03 00 00 00 and the
// time it was switched off (a FILETIME, least significant byte first, never before 1970).
std::array<std::uint8_t, 12> startup_state_bytes(bool enabled, std::uint64_t filetime_now);

// The machine-wide startup entries: values of the Run key, switched through their
// StartupApproved\Run state.
class MachineStartup {
 public:
  virtual ~MachineStartup() = default;
  // Writes the entry's state; NotFound when the Run key has no value of that name.
  [[nodiscard]] virtual PlatformResult<void> set(const std::string& name, bool enabled) = 0;
  // Whether the entry starts with Windows now; NotFound likewise.
  [[nodiscard]] virtual PlatformResult<bool> enabled(const std::string& name) = 0;
};

}  // namespace tovrin::service
