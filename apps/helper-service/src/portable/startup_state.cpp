/*
 * Builds the 12-byte startup state value, with the off time clamped to no earlier than the Unix
 * epoch.
 */
#include "startup_state.hpp"

namespace tovrin::service {

std::array<std::uint8_t, 12> startup_state_bytes(bool enabled, std::uint64_t filetime_now) {
  std::array<std::uint8_t, 12> out{};
  if (enabled) {
    out[0] = 0x02;
    return out;
  }
  out[0] = 0x03;
  std::uint64_t when = filetime_now < kUnixEpochFiletime ? kUnixEpochFiletime : filetime_now;
  // Bytes go least significant first into positions 4 to 11: when = 0x0102 puts 0x02 at index 4
  // and 0x01 at index 5.
  for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<std::uint8_t>(when >> (8 * i));
  return out;
}

}  // namespace tovrin::service
