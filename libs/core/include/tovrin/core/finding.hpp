#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/core/topics.hpp"

namespace tovrin::core {

// Ordered: findings are reported highest first. The command jobs drop `info`.
#define TOVRIN_SEVERITY_LIST(X) X(info) X(suggestion) X(slows_pc) X(security) X(urgent)
enum class Severity : std::uint8_t { TOVRIN_SEVERITY_LIST(TOVRIN_ENUM_VALUE) };

// One problem found by the rules. The page turns the keys and arguments into text.
struct Finding {
  FindingId id{};
  Severity severity = Severity::info;
  std::string title_key;  // "finding.<id>.title"
  std::string body_key;   // "finding.<id>.body"
  base::Json args = base::Json::object();
  std::optional<std::string> recipe_id;      // absent when no fix is proposed
  base::Json params = base::Json::object();  // the recipe's parameters; {} without a recipe

  // Keys from the id, no recipe, empty parameters.
  static Finding make(FindingId id, Severity severity, base::Json args = base::Json::object());

  friend bool operator==(const Finding&, const Finding&) = default;
};

// {"id", "severity", "title_key", "body_key", "args", "recipe_id" (null when absent), "params"}
// in that order; inside args and params the keys stay in byte order.
base::OrderedJson finding_to_json(const Finding& finding);

}  // namespace tovrin::core

namespace tovrin::base {
TOVRIN_ENUM_NAMES(core::Severity, TOVRIN_SEVERITY_LIST)
}  // namespace tovrin::base
