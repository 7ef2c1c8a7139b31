/*
 * Turns a recipe id and caller parameters into planned steps. plan_fix looks up the recipe,
 * refuses undeclared names, and checks each declared parameter against its spec. It then resolves
 * each step's argument template, replacing whole "{{params.x}}" strings with the caller's value.
 * Every fault it reports is invalid params. The remaining functions list action ids, check
 * reversibility and total the freed bytes of journal steps.
 */
#include "tovrin/actions/fix_planning.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"

namespace tovrin::actions {
namespace {

using base::Json;

ActionError refuse(std::string text) {
  return ActionError::invalid_params(std::move(text));
}

// Only a number written with digits alone parses as unsigned: a sign, a fraction, an exponent
// or a value past 64 bits gives a signed or floating value instead.
std::optional<std::uint64_t> whole_number(const Json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::optional<ActionError> check_list(const std::string& name, const ParamSpec::List& spec,
                                      const Json& value) {
  if (!value.is_array()) return refuse(fmt::format("{}: not a list", name));
  // Example with min 1 and max 3: both [] and a four-item list give "needs 1..=3 items".
  if (value.size() < spec.min || value.size() > spec.max) {
    return refuse(fmt::format("{}: needs {}..={} items", name, spec.min, spec.max));
  }
  // An empty list within its bounds skips the item checks, even when the enum kind has no allowed
  // values.
  if (value.empty()) return std::nullopt;

  const auto not_text = [&] { return refuse(fmt::format("{}: items must be text", name)); };
  const auto not_allowed = [&] { return refuse(fmt::format("{}: item not allowed", name)); };

  if (spec.of == ItemKind::enum_) {
    // When no value is allowed, no item can pass, so the first item's type picks the message:
    // ["x"] gives "item not allowed" and [5] gives "items must be text".
    if (spec.values.empty()) return value.front().is_string() ? not_allowed() : not_text();
    for (const auto& item : value) {
      if (!item.is_string()) return not_text();
      const auto& text = item.get_ref<const std::string&>();
      if (std::find(spec.values.begin(), spec.values.end(), text) == spec.values.end()) {
        return not_allowed();
      }
    }
    return std::nullopt;
  }

  for (const auto& item : value) {
    if (!item.is_string()) return not_text();
    const auto& text = item.get_ref<const std::string&>();
    // Empty text is refused as not allowed, not as not text; the length and control-character
    // checks report the same message.
    if (text.empty()) return not_allowed();
    // Characters are Unicode scalar values; text that is not UTF-8 counts as too long.
    if (spec.max_len && base::scalar_count(text) > *spec.max_len) return not_allowed();
    if (base::has_control_char(text)) return not_allowed();
  }
  return std::nullopt;
}

std::optional<ActionError> check_param(const std::string& name, const ParamSpec& spec,
                                       const Json& params) {
  // plan_fix has already turned `params` into an object.
  auto it = params.find(name);
  if (it == params.end()) {
    const auto* number = std::get_if<ParamSpec::Number>(&spec.kind);
    // Only an optional Number may be absent; a missing Bool or List is always refused.
    if (number && number->optional) return std::nullopt;
    return refuse(fmt::format("missing param {}", name));
  }
  const Json& value = *it;
  if (std::holds_alternative<ParamSpec::Bool>(spec.kind)) {
    if (!value.is_boolean()) return refuse(fmt::format("{}: not a boolean", name));
    return std::nullopt;
  }
  if (const auto* number = std::get_if<ParamSpec::Number>(&spec.kind)) {
    // Example with max 10: 7 passes, while 11, -1, 2.5 and "7" all get the same refusal.
    auto n = whole_number(value);
    if (!n || *n > number->max) {
      return refuse(fmt::format("{}: not a number up to {}", name, number->max));
    }
    return std::nullopt;
  }
  return check_list(name, std::get<ParamSpec::List>(spec.kind), value);
}

}  // namespace

ActionResult<PlannedStep> resolve_step_args_next(const Step& step, const ActionRegistry& registry,
                                                 const Json& params) {
  const Action* action = registry.find_action(step.action);
  // The action is looked up first, so an unknown action stops the step before any arguments are
  // read.
  if (!action) return std::unexpected(refuse(fmt::format("unknown action {}", step.action)));
  PlannedStep planned{action, Json::object()};
  for (const auto& [key, value] : step.with.items()) {
    std::optional<std::string_view> name;
    if (value.is_string()) name = whole_param_reference(value.get_ref<const std::string&>());
    // A value that is not a string, or a string that is not a whole reference, is copied unchanged
    // into the arguments.
    if (!name) {
      planned.args[key] = value;
      continue;
    }
    // Only an optional number can be left out; its reference then reads null.
    auto it = params.is_object() ? params.find(std::string(*name)) : params.end();
    // The substituted value keeps its JSON type, so a list parameter becomes a list argument.
    planned.args[key] = it != params.end() ? *it : Json(nullptr);
  }
  return planned;
}

ActionResult<std::vector<PlannedStep>> plan_fix(const RecipeCatalog& catalog,
                                                std::string_view recipe_id, const Json& params) {
  const Recipe* recipe = catalog.find(recipe_id);
  if (!recipe) return std::unexpected(refuse(fmt::format("unknown recipe {}", recipe_id)));
  const ActionRegistry registry;

  // Null parameters count as none, so a recipe with no parameters, or only optional numbers,
  // accepts null.
  const Json object = params.is_null() ? Json::object() : params;
  if (!object.is_object()) return std::unexpected(refuse("params must be an object"));

  // Undeclared names come before any missing or malformed parameter.
  for (const auto& [key, _] : object.items()) {
    // Example: given {"areas": 5, "x": 1}, the caller gets "unknown param x" even though `areas`
    // is also malformed.
    if (!recipe->params.contains(key)) {
      return std::unexpected(refuse(fmt::format("unknown param {}", key)));
    }
  }
  // std::map walks the parameters in byte order of their names, so the first failing name in that
  // order is the one reported.
  for (const auto& [name, spec] : recipe->params) {
    if (auto error = check_param(name, spec, object)) return std::unexpected(std::move(*error));
  }

  std::vector<PlannedStep> steps;
  steps.reserve(recipe->steps.size());
  for (const auto& step : recipe->steps) {
    // Any step fault ends planning; no partial plan is returned.
    TOVRIN_TRY(planned, resolve_step_args_next(step, registry, object));
    steps.push_back(std::move(*planned));
  }
  return steps;
}

ActionResult<std::vector<PlannedStep>> plan_fix(std::string_view recipe_id, const Json& params) {
  return plan_fix(recipe_catalog(), recipe_id, params);
}

bool all_actions_reversible(std::span<const std::string_view> action_ids) {
  const ActionRegistry registry;
  // An empty span gives true; an id missing from the registry counts as not reversible.
  return std::all_of(action_ids.begin(), action_ids.end(), [&registry](std::string_view id) {
    const Action* action = registry.find_action(id);
    return action != nullptr && action->reversible();
  });
}

// Each view points into `steps` and is valid only while `steps` lives.
std::vector<std::string_view> action_ids(std::span<const JournalStep> steps) {
  std::vector<std::string_view> ids;
  for (const auto& step : steps) ids.emplace_back(step.action_id);
  return ids;
}

std::vector<std::string_view> action_ids(std::span<const PlannedStep> steps) {
  std::vector<std::string_view> ids;
  for (const auto& step : steps) ids.push_back(step.action->id());
  return ids;
}

std::vector<std::string_view> action_ids(const Recipe& recipe) {
  std::vector<std::string_view> ids;
  for (const auto& step : recipe.steps) ids.emplace_back(step.action);
  return ids;
}

// Returns nullopt when no step has a usable freed_bytes, so "nothing reported" stays distinct from
// a reported 0.
std::optional<std::uint64_t> sum_freed_bytes(std::span<const JournalStep> steps) {
  std::optional<std::uint64_t> total;
  for (const auto& step : steps) {
    // Documents that are not objects, a missing key, and values that are not whole numbers are all
    // skipped silently. Example: steps reporting 5, "7" and 7 total 12.
    if (!step.rollback.is_object()) continue;
    auto it = step.rollback.find("freed_bytes");
    if (it == step.rollback.end()) continue;
    auto bytes = whole_number(*it);
    if (!bytes) continue;
    const std::uint64_t sum = total.value_or(0);
    // Saturate rather than wrap on stored values that add up past 64 bits.
    total = *bytes > std::numeric_limits<std::uint64_t>::max() - sum
                ? std::numeric_limits<std::uint64_t>::max()
                : sum + *bytes;
  }
  return total;
}

}  // namespace tovrin::actions
