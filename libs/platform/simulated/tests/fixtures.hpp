#pragma once

#include <gtest/gtest.h>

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
inline void PrintTo(const Call& call, std::ostream* os) {
  *os << base::enum_name(call.op) << "(" << call.args << ")";
}
}  // namespace tovrin::simulated

namespace tovrin::simulated::testing {

// A platform from a description that the test knows to be valid.
inline std::shared_ptr<SimulatedPlatform> pc(std::string_view description) {
  auto platform = SimulatedPlatform::from_json(description);
  if (!platform) {
    ADD_FAILURE() << "description refused: " << platform.error();
    return SimulatedPlatform::from_json("{}").value();
  }
  return *platform;
}

}  // namespace tovrin::simulated::testing
