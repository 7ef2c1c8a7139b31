#pragma once

// Reading yaml-cpp nodes as typed values. yaml-cpp leaves every scalar as text; plain scalars
// are resolved here by the YAML 1.2 core schema (null, booleans, integers, floats, else text),
// while quoted, block and !!str scalars are always text.

#include <yaml-cpp/yaml.h>

#include <expected>
#include <string>
#include <string_view>

#include "tovrin/base/json.hpp"

namespace tovrin::actions {

// A scalar or null node as JSON: null, boolean, integer (non-negative ones unsigned), floating
// point or string. Not for sequences and mappings.
base::Json resolve_scalar(const YAML::Node& node);

// How a node is named in "invalid type: {}, expected {}" messages.
std::string describe_yaml(const YAML::Node& node);

// " at line L column C" (1-based) when the node knows its position, else "".
std::string yaml_position(const YAML::Node& node);

// Any node as JSON: mappings become objects (a key given twice keeps the later value),
// sequences arrays, scalars as resolve_scalar. Fails on a key that is no scalar and on a
// floating point value that JSON cannot hold (infinity, NaN).
std::expected<base::Json, std::string> yaml_to_json(const YAML::Node& node);

}  // namespace tovrin::actions
