/*
 * Encodes and reads the StartupApproved state value and clamps FILETIMEs at 1970 for stamps and
 * day counts.
 */
#include "tovrin/base/startup_approved.hpp"

#include "tovrin/base/registry_value.hpp"

namespace tovrin::base {

bool run_value_is_entry(std::uint32_t type) {
  return type <= reg_type::qword;
}

StartupApprovedValue startup_approved_value(bool enabled, std::int64_t filetime_now) {
  StartupApprovedValue out{};
  if (enabled) {
    out[0] = 0x02;
    return out;
  }
  out[0] = 0x03;
  const auto when = static_cast<std::uint64_t>(filetime_at_least_1970(filetime_now));
  // Bytes 4 to 11 hold the clamped time, least significant byte first; bytes 1 to 3 stay zero.
  for (std::size_t i = 0; i < 8; ++i) out[4 + i] = static_cast<std::uint8_t>(when >> (8 * i));
  return out;
}

bool startup_approved_enabled(std::uint32_t type, std::string_view data) {
  if (type != reg_type::binary || data.empty()) return true;
  return (static_cast<unsigned char>(data[0]) & 1) == 0;
}

std::int64_t filetime_at_least_1970(std::int64_t filetime) {
  return filetime < kFiletimeOf1970 ? kFiletimeOf1970 : filetime;
}

std::uint32_t days_since_1970(std::int64_t filetime) {
  // The time is clamped at 1970 before dividing, so earlier times give 0. kFiletimeOf1970 + 2 *
  // kFiletimeStepsPerDay + 1 gives 2.
  return static_cast<std::uint32_t>((filetime_at_least_1970(filetime) - kFiletimeOf1970) /
                                    kFiletimeStepsPerDay);
}

}  // namespace tovrin::base
