#pragma once

// Simulated PCs for the test programs that link tovrin_platform_simulated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "tovrin/simulated/simulated_platform.hpp"
#include "tovrin/testing/json_fixture.hpp"

namespace tovrin::test_support {

// A simulated PC from a description that the test knows to be valid; its call log is empty.
inline std::shared_ptr<simulated::SimulatedPlatform> pc_from(std::string_view description) {
  auto pc = simulated::SimulatedPlatform::from_json(description);
  if (!pc) {
    ADD_FAILURE() << "description refused: " << pc.error();
    std::abort();
  }
  return *pc;
}

// The sample PC with its description changed by `edit`.
template <class Edit>
std::shared_ptr<simulated::SimulatedPlatform> sample_pc_with(Edit edit) {
  base::Json description = from_text(simulated::SimulatedPlatform::sample_description());
  edit(description);
  return pc_from(base::to_compact_text(description));
}

}  // namespace tovrin::test_support
