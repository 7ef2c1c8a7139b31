/*
 * Reads and builds the state bytes that mark a StartupApproved Run entry on or off, keeps a switch
 * time from falling before 1970, and splits entry ids into scope and name.
 */
#include "startup_state.hpp"

namespace tovrin::platform_windows {

constexpr std::uint64_t kUnixEpochFiletime = 116444736000000000ULL;

bool startup_state_enabled(std::string_view data) {
  // Only bit 0 of the first byte counts: 0x02 reads as enabled, 0x03 as disabled.
  return data.empty() || (static_cast<unsigned char>(data[0]) & 1) == 0;
}

std::array<std::uint8_t, 12> startup_state_bytes(bool enabled, std::uint64_t filetime) {
  std::array<std::uint8_t, 12> out{};
  out[0] = enabled ? 2 : 3;
  if (!enabled) {
    // Byte 4 takes the lowest 8 bits and byte 11 the highest.
    for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<std::uint8_t>(filetime >> (8 * i));
  }
  return out;
}

std::uint64_t filetime_at_least_1970(std::int64_t filetime) {
  // Negative input lands here too, so the cast below only sees values from 1970 on.
  if (filetime < static_cast<std::int64_t>(kUnixEpochFiletime)) return kUnixEpochFiletime;
  return static_cast<std::uint64_t>(filetime);
}

core::PlatformResult<StartupId> parse_startup_id(std::string_view id) {
  auto sep = id.find(":Run:");
  if (sep != 4) return std::unexpected(core::PlatformError::not_found(std::string(id)));
  auto scope = id.substr(0, 4);
  if (scope != "HKCU" && scope != "HKLM") {
    return std::unexpected(core::PlatformError::not_found(std::string(id)));
  }
  return StartupId{scope == "HKLM", std::string(id.substr(9))};
}

}  // namespace tovrin::platform_windows
