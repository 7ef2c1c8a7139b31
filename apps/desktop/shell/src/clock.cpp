#include <chrono>

#include "app_state.hpp"

namespace tovrin::shell {

std::int64_t system_clock_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tovrin::shell
