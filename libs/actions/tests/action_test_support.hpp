#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/actions/action.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/testing/simulated_pc.hpp"

namespace tovrin::actions::testing {

using base::Json;
using test_support::Call;
using test_support::Op;
using test_support::ScriptedPc;

// Arguments and documents are written as JSON text, the way they reach the actions.
using test_support::from_text;
using test_support::sample_pc_with;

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

inline std::vector<Op> ops(const ScriptedPc& pc) {
  std::vector<Op> out;
  for (const auto& call : pc.calls()) out.push_back(call.op);
  return out;
}

// A fresh sample PC with an empty call log.
inline std::shared_ptr<ScriptedPc> fresh_pc() {
  auto pc = ScriptedPc::sample();
  pc->clear_calls();
  return pc;
}

}  // namespace tovrin::actions::testing
