/*
 * Builds the fixed wording of field and type faults and reads JSON values as typed fields, each
 * failure returned as such a text. FieldReader wraps one JSON object, a rule for null values and
 * an optional path. open or open_at first checks that the value is an object, and at gives a copy
 * whose faults carry a new path. find, required and value_or_null then look keys up, and
 * refuse_unknown checks every key against an allowed list. A fault gets its "path: " prefix only
 * when a non-empty path is set.
 */
#include "tovrin/base/field_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "tovrin/base/result.hpp"

namespace tovrin::base {

std::string missing_field(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

std::string unknown_field(std::string_view key, std::string_view expected) {
  // An empty list of names gets its own wording; refuse_unknown passes "" exactly when it allows
  // no keys.
  if (expected.empty()) return fmt::format("unknown field `{}`, there are no fields", key);
  return fmt::format("unknown field `{}`, expected {}", key, expected);
}

std::string unknown_variant(std::string_view name, std::string_view expected) {
  return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

// Each name is backquoted and the names are joined by ", ": {"a","b","c"} gives "`a`, `b`, `c`",
// and an empty list gives "".
std::string quoted_names(std::span<const std::string_view> names) {
  std::string out;
  for (auto name : names) {
    if (!out.empty()) out += ", ";
    out += fmt::format("`{}`", name);
  }
  return out;
}

std::string quoted_names(std::initializer_list<std::string_view> names) {
  return quoted_names(std::span(names.begin(), names.size()));
}

// The wording depends on the count: two names give "`a` or `b`", one gives "`a`", and any other
// count, zero included, gives "one of " plus quoted_names.
std::string expected_names(std::span<const std::string_view> names) {
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  return "one of " + quoted_names(names);
}

std::string expected_names(std::initializer_list<std::string_view> names) {
  return expected_names(std::span(names.begin(), names.size()));
}

FieldResult<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

FieldResult<std::string> read_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

FieldResult<const Json*> read_array(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  return &value;
}

FieldResult<std::vector<std::string>> read_string_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    TOVRIN_TRY(text, read_string(item));
    out.push_back(std::move(*text));
  }
  return out;
}

// The unsigned branch must come first, because nlohmann's is_number_integer is also true for
// unsigned values. An unsigned value above INT64_MAX, such as 9223372036854775808, is an invalid
// value, not an invalid type. Floats, strings and the rest are invalid types.
FieldResult<std::int64_t> read_i64(const Json& value, std::string_view expected) {
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_value_text(describe_json_value(value), expected));
    }
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::unexpected(invalid_type(value, expected));
}

FieldResult<FieldReader> FieldReader::open(const Json& value, std::string_view expected,
                                           Null null) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, expected));
  return FieldReader(value, null);
}

// The copy shares the same object and null rule; only the path changes.
FieldReader FieldReader::at(std::string path) const {
  FieldReader out = *this;
  out.path_ = std::move(path);
  return out;
}

// The path is set before the type check, so a value that is no object is already reported under
// it: with path "a.b", a string gives "a.b: invalid type: string ..., expected ...".
FieldResult<FieldReader> FieldReader::open_at(const Json& value, std::string path,
                                              std::string_view expected, Null null) {
  FieldReader out = FieldReader(value, null).at(std::move(path));
  if (!value.is_object()) return std::unexpected(out.fault(invalid_type(value, expected)));
  return out;
}

// With no path or an empty one, the key stands alone; path "a" with key "b" gives "a.b".
std::string FieldReader::path_of(std::string_view key) const {
  if (!path_ || path_->empty()) return std::string(key);
  return fmt::format("{}.{}", *path_, key);
}

std::string FieldReader::fault(std::string_view message) const {
  if (!path_ || path_->empty()) return std::string(message);
  return fmt::format("{}: {}", *path_, message);
}

// Unlike fault, this still names the key when the path is set but empty ("b: message"). Only an
// unset path leaves the message bare.
std::string FieldReader::field_fault(std::string_view key, std::string_view message) const {
  if (!path_) return std::string(message);
  return fmt::format("{}: {}", path_of(key), message);
}

// Only the first key missing from `keys` is reported, in the object's iteration order. A value
// that is no object passes.
FieldResult<void> FieldReader::refuse_unknown(std::span<const std::string_view> keys) const {
  if (!object_->is_object()) return {};
  for (const auto& [key, _] : object_->items()) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      return std::unexpected(fault(unknown_field(key, keys.empty() ? "" : expected_names(keys))));
    }
  }
  return {};
}

FieldResult<void> FieldReader::refuse_unknown(std::initializer_list<std::string_view> keys) const {
  return refuse_unknown(std::span(keys.begin(), keys.size()));
}

// Under Null::is_missing a key holding null counts as absent. required then reports it as missing,
// and value_or_null gives null.
const Json* FieldReader::find(std::string_view key) const {
  if (!object_->is_object()) return nullptr;
  auto it = object_->find(key);
  if (it == object_->end()) return nullptr;
  if (null_ == Null::is_missing && it->is_null()) return nullptr;
  return &*it;
}

// The static null gives a reference that stays valid after the call when the key is absent.
const Json& FieldReader::value_or_null(std::string_view key) const {
  static const Json kNull;
  const Json* value = find(key);
  return value ? *value : kNull;
}

// The missing-field fault sits at the reader's own path, not at the field's path.
FieldResult<const Json*> FieldReader::required(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return std::unexpected(fault(missing_field(key)));
  return value;
}

}  // namespace tovrin::base
