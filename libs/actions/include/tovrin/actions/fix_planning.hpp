#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovrin/actions/action.hpp"
#include "tovrin/actions/journal.hpp"
#include "tovrin/actions/recipe_catalog.hpp"
#include "tovrin/base/json.hpp"

namespace tovrin::actions {

// One step ready to run: the process-wide action (never null) and its resolved arguments.
struct PlannedStep {
  const Action* action = nullptr;
  base::Json args = base::Json::object();
};

// Plans a fix from the embedded catalog: validates `params` (null or an object, as parsed from
// the page's JSON text) against the recipe's specs and fills in the step templates. Every
// refusal is ActionError::InvalidParams. Touches neither the PC nor the journal.
//
// A Number parameter must be held as an unsigned integer, which is how JSON text written with
// digits alone parses; "-0", "1.0", "1e2" and values beyond 64 bits are refused.
[[nodiscard]] ActionResult<std::vector<PlannedStep>> plan_fix(std::string_view recipe_id,
                                                              const base::Json& params);
// The same against a given catalog.
[[nodiscard]] ActionResult<std::vector<PlannedStep>> plan_fix(const RecipeCatalog& catalog,
                                                              std::string_view recipe_id,
                                                              const base::Json& params);

// One recipe step resolved against validated parameters (an object).
[[nodiscard]] ActionResult<PlannedStep> resolve_step_args_next(const Step& step,
                                                               const ActionRegistry& registry,
                                                               const base::Json& params);

// Whether a fix made of these actions (by id, in step order) can be undone: every one known and
// reversible; true for none. The one answer to "can this fix be undone": the preview before a
// fix, its outcome and its history entry after, and the recipe list all ask it.
bool all_actions_reversible(std::span<const std::string_view> action_ids);
// The action ids of a fix's steps: as journaled, as planned, as the recipe names them.
std::vector<std::string_view> action_ids(std::span<const JournalStep> steps);
std::vector<std::string_view> action_ids(std::span<const PlannedStep> steps);
std::vector<std::string_view> action_ids(const Recipe& recipe);

// The sum of the steps' "freed_bytes" (unsigned integers only), or nullopt when no step has one.
std::optional<std::uint64_t> sum_freed_bytes(std::span<const JournalStep> steps);

}  // namespace tovrin::actions
