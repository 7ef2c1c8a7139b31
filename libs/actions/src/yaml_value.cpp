/*
 * Turns yaml-cpp nodes into JSON values following the YAML core schema. Plain scalars are resolved
 * to null, booleans, integers, floats or strings, while scalars tagged as strings keep their text.
 * yaml_to_json walks maps and sequences recursively and rejects non-scalar keys and non-finite
 * numbers. describe_yaml and yaml_position supply the wording and location used in its error
 * messages.
 */
#include "yaml_value.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace tovrin::actions {
namespace {

using base::Json;

// An empty run of digits is never a number, so "0x" or a bare sign fails.
bool is_digits(std::string_view s, bool (*digit)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!digit(c)) return false;
  }
  return true;
}
bool dec(char c) {
  return c >= '0' && c <= '9';
}
bool oct(char c) {
  return c >= '0' && c <= '7';
}
bool hex(char c) {
  return dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Returns nullopt on overflow. The bound (max - d) / base is checked before multiplying, so value
// * base + d can never wrap.
std::optional<std::uint64_t> parse_u64(std::string_view digits, int base) {
  std::uint64_t value = 0;
  for (char c : digits) {
    std::uint64_t d = dec(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool is_core_float(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && dec(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && dec(s[i])) ++i, ++frac_digits;
    if (int_digits == 0 && frac_digits == 0) return false;
  } else if (int_digits == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (!is_digits(s.substr(i), dec)) return false;
    return true;
  }
  return i == s.size();
}

// The order of tests decides the type: null words, booleans, decimal integers, octal, hex, floats,
// infinities, NaN, and finally the text itself as a string.
Json resolve_plain(const std::string& s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;

  std::string_view v = s;
  bool negative = false;
  std::string_view body = v;
  // A single sign is taken off so the digits can be tested alone; "+5" becomes the unsigned 5.
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (is_digits(body, dec)) {
    if (auto magnitude = parse_u64(body, 10)) {
      if (!negative) return *magnitude;
      // The negative range reaches one past the int64 maximum. For "-9223372036854775808", 0 -
      // magnitude wraps to the bit pattern of the int64 minimum, and "-0" gives 0.
      if (*magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        return static_cast<std::int64_t>(0 - *magnitude);
      }
    }
    return std::strtod(s.c_str(), nullptr);  // beyond 64 bits: a float, as in the core schema
  }
  // Only the lowercase 0o and 0x prefixes are recognised, so "0o17" is 15 and "0x1F" is 31. An
  // overflowing value falls through and ends up as a string.
  if (v.size() > 2 && v[0] == '0' && v[1] == 'o' && is_digits(v.substr(2), oct)) {
    if (auto n = parse_u64(v.substr(2), 8)) return *n;
  }
  if (v.size() > 2 && v[0] == '0' && v[1] == 'x' && is_digits(v.substr(2), hex)) {
    if (auto n = parse_u64(v.substr(2), 16)) return *n;
  }
  if (is_core_float(v)) return std::strtod(s.c_str(), nullptr);
  // Infinity accepts a sign through body, while NaN is matched only on the unsigned text.
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (v == ".nan" || v == ".NaN" || v == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  return s;
}

}  // namespace

// A missing or null node gives null. A scalar tagged "!" or with the explicit str tag keeps its
// text, so a quoted true stays a string.
Json resolve_scalar(const YAML::Node& node) {
  if (!node.IsDefined() || node.IsNull()) return nullptr;
  const std::string& tag = node.Tag();
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return node.Scalar();
  return resolve_plain(node.Scalar());
}

// NaN and the infinities get their own wording, and every other value is described by
// describe_json_value.
std::string describe_yaml(const YAML::Node& node) {
  if (!node.IsDefined() || node.IsNull()) return "unit value";
  if (node.IsSequence()) return "sequence";
  if (node.IsMap()) return "map";
  Json value = resolve_scalar(node);
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (std::isnan(d)) return "floating point `NaN`";
    if (std::isinf(d)) return d > 0 ? "floating point `inf`" : "floating point `-inf`";
  }
  return base::describe_json_value(value);
}

std::string yaml_position(const YAML::Node& node) {
  if (!node.IsDefined()) return {};
  YAML::Mark mark = node.Mark();
  if (mark.is_null() || mark.line < 0) return {};
  return fmt::format(" at line {} column {}", mark.line + 1, mark.column + 1);
}

std::expected<Json, std::string> yaml_to_json(const YAML::Node& node) {
  // A repeated key overwrites the earlier value, so the later one wins. The first failure inside a
  // nested value ends the whole conversion.
  if (node.IsMap()) {
    Json out = Json::object();
    for (const auto& item : node) {
      if (!item.first.IsScalar()) {
        return std::unexpected(fmt::format("invalid type: {}, expected a string key{}",
                                           describe_yaml(item.first), yaml_position(item.first)));
      }
      auto value = yaml_to_json(item.second);
      if (!value) return value;
      out[item.first.Scalar()] = std::move(*value);
    }
    return out;
  }
  if (node.IsSequence()) {
    Json out = Json::array();
    for (const auto& item : node) {
      auto value = yaml_to_json(item);
      if (!value) return value;
      out.push_back(std::move(*value));
    }
    return out;
  }
  // JSON cannot hold NaN or the infinities, so those scalars are refused here rather than stored.
  Json value = resolve_scalar(node);
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    return std::unexpected(fmt::format("invalid value: {}, expected a finite number{}",
                                       describe_yaml(node), yaml_position(node)));
  }
  return value;
}

}  // namespace tovrin::actions
