#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/actions/action.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/simulated/simulated_platform.hpp"

namespace tovrin::actions::testing {

using base::Json;
using simulated::Call;
using simulated::Op;
using simulated::SimulatedPlatform;

// Arguments and documents are written as JSON text, the way they reach the actions.
inline Json from_text(std::string_view text) {
  auto value = base::parse_json_strict(text);
  if (!value) ADD_FAILURE() << "bad fixture " << text << ": " << value.error().text;
  return value.value_or(Json());
}

// The document as the journal hands it back: compact text, parsed again.
inline Json through_text(const Json& document) {
  return from_text(base::to_compact_text(document));
}

inline const Action& action(std::string_view id) {
  static const ActionRegistry registry;
  const Action* found = registry.find_action(id);
  if (!found) {
    ADD_FAILURE() << "no action " << id;
    std::abort();
  }
  return *found;
}

inline std::vector<Op> ops(const SimulatedPlatform& pc) {
  std::vector<Op> out;
  for (const auto& call : pc.calls()) out.push_back(call.op);
  return out;
}

// The sample PC with its description changed by `edit`, with an empty call log.
template <class Edit>
std::shared_ptr<SimulatedPlatform> sample_pc_with(Edit edit) {
  Json description = from_text(SimulatedPlatform::sample_description());
  edit(description);
  auto pc = SimulatedPlatform::from_json(base::to_compact_text(description));
  if (!pc) {
    ADD_FAILURE() << pc.error();
    std::abort();
  }
  (*pc)->clear_calls();
  return *pc;
}

// A fresh sample PC with an empty call log.
inline std::shared_ptr<SimulatedPlatform> fresh_pc() {
  auto pc = SimulatedPlatform::sample();
  pc->clear_calls();
  return pc;
}

}  // namespace tovrin::actions::testing
