#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string_view>

#include "tovrin/simulated/simulated_platform.hpp"

namespace tovrin::core {
inline void PrintTo(const PlatformError& error, std::ostream* os) {
  *os << error.display();
}
}  // namespace tovrin::core

namespace tovrin::simulated {

// A simulated PC from a description that the test knows to be valid.
inline std::shared_ptr<SimulatedPlatform> pc_from(std::string_view description) {
  auto pc = SimulatedPlatform::from_json(description);
  if (!pc) {
    ADD_FAILURE() << "description refused: " << pc.error();
    std::abort();
  }
  return *pc;
}

}  // namespace tovrin::simulated
