/*
 * Checks the twelve bytes startup_state_bytes builds: a first byte that differs between enabled
 * and disabled, three zero bytes, then eight time bytes lowest first, all zero when enabled.
 */
#include <gtest/gtest.h>

#include "startup_state.hpp"

namespace tovrin::service {
namespace {

TEST(StartupState, ValueBytes) {
  using Bytes = std::array<std::uint8_t, 12>;
  EXPECT_EQ(startup_state_bytes(true, 0x0123456789ABCDEFull),
            (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(startup_state_bytes(false, 0x01D9A1B2C3D4E5F6ull),
            (Bytes{3, 0, 0, 0, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0xD9, 0x01}));
  // A clock before 1970 writes 1970-01-01.
  auto early = startup_state_bytes(false, 5);
  std::uint64_t when = 0;
  // Rebuilds the time lowest byte first.
  for (int i = 0; i < 8; ++i) when |= static_cast<std::uint64_t>(early[4 + i]) << (8 * i);
  EXPECT_EQ(when, kUnixEpochFiletime);
}

}  // namespace
}  // namespace tovrin::service
