#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string_view>

#include "tovrin/simulated/simulated_platform.hpp"
#include "tovrin/testing/simulated_pc.hpp"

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
