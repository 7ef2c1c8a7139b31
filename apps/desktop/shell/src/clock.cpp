/*
 * Turns system-clock moments into whole Unix seconds for the shell's Clock, with any moment before
 * 1970 clamped to zero.
 */
#include <algorithm>
#include <chrono>

#include "app_state.hpp"

namespace tovrin::shell {

std::int64_t unix_seconds(std::chrono::system_clock::time_point moment) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
  return std::max<std::int64_t>(seconds, 0);
}

std::int64_t system_clock_seconds() {
  return unix_seconds(std::chrono::system_clock::now());
}

}  // namespace tovrin::shell
