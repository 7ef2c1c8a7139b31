#pragma once

// The on/off state that Windows keeps for a Run entry in the StartupApproved\Run key, and the
// ids by which the entries are switched.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tovrin/core/platform_error.hpp"

namespace tovrin::platform_windows {

// Enabled unless bit 0 of the first byte is set (empty data reads as enabled).
bool startup_state_enabled(std::string_view data);

// 12 bytes: 2 (enabled) or 3 (disabled), three zero bytes, then for disabled entries the time
// of switching as a little-endian FILETIME, else zero.
std::array<std::uint8_t, 12> startup_state_bytes(bool enabled, std::uint64_t filetime);

// FILETIME now, or the FILETIME of 1970-01-01 when the clock stands before it.
std::uint64_t filetime_at_least_1970(std::int64_t filetime);

struct StartupId {
  bool machine = false;  // "HKLM" rather than "HKCU"
  std::string name;      // everything after the first ":Run:"
};

// "HKCU:Run:<name>" or "HKLM:Run:<name>", scope exact; anything else is NotFound with the id.
[[nodiscard]] core::PlatformResult<StartupId> parse_startup_id(std::string_view id);

}  // namespace tovrin::platform_windows
