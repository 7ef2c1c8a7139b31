#pragma once

// Reading the fields of JSON records, and the messages every reader of this code base gives when
// a record does not fit: "missing field `k`", "invalid type: integer `5`, expected a string",
// "unknown variant `x`, expected one of `a`, `b`, `c`", "invalid length 2, expected ...". The
// message builders are used as they are by the readers of other trees (YAML nodes, the pipe's
// positioned values), so a fault reads the same whichever reader found it.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::base {

// --- Messages -------------------------------------------------------------------------------

// "missing field `k`"
std::string missing_field(std::string_view key);
// "duplicate field `k`"
std::string duplicate_field(std::string_view key);
// "unknown field `k`, expected {expected}"; "unknown field `k`, there are no fields" when
// `expected` is empty.
std::string unknown_field(std::string_view key, std::string_view expected);
// "unknown variant `v`, expected {expected}"
std::string unknown_variant(std::string_view name, std::string_view expected);
// "invalid type: {found}, expected {expected}", `found` already described (describe_json_value,
// yaml::describe, ...). invalid_type(const Json&, ...) in json.hpp describes a value itself.
std::string invalid_type_text(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value_text(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);

// "`a`, `b`, `c`"
std::string quoted_names(std::span<const std::string_view> names);
std::string quoted_names(std::initializer_list<std::string_view> names);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`": what a field or variant could have been.
std::string expected_names(std::span<const std::string_view> names);
std::string expected_names(std::initializer_list<std::string_view> names);

// "unknown variant `v`, expected one of `a`, `b`, ...", every wire name of E listed.
template <class E>
std::string unknown_enum_variant(std::string_view name) {
  return unknown_variant(name, "one of " + quoted_names(std::span(EnumNames<E>::names)));
}

// --- Values ---------------------------------------------------------------------------------

template <class T>
using FieldResult = std::expected<T, std::string>;

// Each reads one value or fails with "invalid type: ..., expected {what the reader expects}".
[[nodiscard]] FieldResult<bool> read_bool(const Json& value);           // a boolean
[[nodiscard]] FieldResult<std::string> read_string(const Json& value);  // a string
[[nodiscard]] FieldResult<const Json*> read_array(const Json& value);   // a sequence
[[nodiscard]] FieldResult<std::vector<std::string>> read_string_list(
    const Json& value);  // of strings
// A whole number that fits in 64 signed bits; one past it is an "invalid value".
[[nodiscard]] FieldResult<std::int64_t> read_i64(const Json& value, std::string_view expected);

// An enumeration by its exact wire name; anything but a string is an invalid type, expected
// `expected`.
template <class E>
[[nodiscard]] FieldResult<E> read_enum(const Json& value, std::string_view expected) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, expected));
  const auto& name = value.get_ref<const std::string&>();
  if (auto parsed = enum_from_name<E>(name)) return *parsed;
  return std::unexpected(unknown_enum_variant<E>(name));
}

// A sequence of enumeration wire names; `expected` names one item ("enum CleanArea").
template <class E>
[[nodiscard]] FieldResult<std::vector<E>> read_enum_list(const Json& value,
                                                         std::string_view expected) {
  TOVRIN_TRY_VOID(read_array(value));
  std::vector<E> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    TOVRIN_TRY(parsed, read_enum<E>(item, expected));
    out.push_back(*parsed);
  }
  return out;
}

// --- Fields ---------------------------------------------------------------------------------

// The fields of one JSON object, each read by a value reader above (or any callable taking a
// Json, then any further arguments given after it, and answering a FieldResult): readers that
// need an "expected" text take it that way, `required("id", read_i64, "i64")`.
//
// A reader may carry a path, the place of its object in a larger document ("drives[2]",
// "network.adapters[0]"); its faults then start with where they are: "drives[2]: missing field
// `letter`", "drives[2].letter: invalid type: ...". The top of a document has the empty path,
// whose faults name a field's own key but no object. A reader without a path (the default) gives
// the bare messages.
class FieldReader {
 public:
  // Whether a field given as null counts as given (its value then read like any other) or as
  // missing (script output writes null for what it does not know).
  enum class Null { is_value, is_missing };

  // `object` must be a JSON object; see open(). The reader keeps a reference to it, so it takes
  // no temporary.
  explicit FieldReader(const Json& object, Null null = Null::is_value)
      : object_(&object), null_(null) {}
  explicit FieldReader(const Json&& object, Null null = Null::is_value) = delete;

  // A reader over `value`, or "invalid type: ..., expected {expected}" unless it is an object.
  [[nodiscard]] static FieldResult<FieldReader> open(const Json& value, std::string_view expected,
                                                     Null null = Null::is_value);
  static FieldResult<FieldReader> open(const Json&& value, std::string_view expected,
                                       Null null = Null::is_value) = delete;

  // The same reader placed at `path`; open_at() checks the value as open() does, the fault placed
  // at `path` too.
  [[nodiscard]] FieldReader at(std::string path) const;
  [[nodiscard]] static FieldResult<FieldReader> open_at(const Json& value, std::string path,
                                                        std::string_view expected,
                                                        Null null = Null::is_value);
  static FieldResult<FieldReader> open_at(const Json&& value, std::string path,
                                          std::string_view expected,
                                          Null null = Null::is_value) = delete;

  // The path of the field `key` ("drives[2].letter"); the key alone at the top or without a path.
  [[nodiscard]] std::string path_of(std::string_view key) const;
  // `message` as a fault of the object itself: "drives[2]: {message}".
  [[nodiscard]] std::string fault(std::string_view message) const;
  // `message` as a fault of the field `key`: "drives[2].letter: {message}".
  [[nodiscard]] std::string field_fault(std::string_view key, std::string_view message) const;

  // Fails with "unknown field `k`, expected ..." at the first key that is not among `keys`.
  [[nodiscard]] FieldResult<void> refuse_unknown(std::span<const std::string_view> keys) const;
  [[nodiscard]] FieldResult<void> refuse_unknown(
      std::initializer_list<std::string_view> keys) const;

  // The field's value; nullptr when absent (or null, as the reader treats null).
  const Json* find(std::string_view key) const;
  // The field's value; null when absent.
  const Json& value_or_null(std::string_view key) const;

  // The field's value, or "missing field `k`".
  [[nodiscard]] FieldResult<const Json*> required(std::string_view key) const;

  template <class Read, class... Args>
  auto required(std::string_view key, Read&& read, Args&&... args) const
      -> decltype(read(std::declval<const Json&>(), std::forward<Args>(args)...)) {
    const Json* value = find(key);
    if (!value) return std::unexpected(fault(missing_field(key)));
    auto out = read(*value, std::forward<Args>(args)...);
    if (!out) return std::unexpected(field_fault(key, out.error()));
    return out;
  }

  // An absent field gives an empty optional.
  template <class Read, class... Args>
  auto optional(std::string_view key, Read&& read, Args&&... args) const
      -> FieldResult<std::optional<typename decltype(read(
          std::declval<const Json&>(), std::forward<Args>(args)...))::value_type>> {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    auto out = read(*value, std::forward<Args>(args)...);
    if (!out) return std::unexpected(field_fault(key, out.error()));
    return std::move(*out);
  }

 private:
  const Json* object_;
  Null null_;
  std::optional<std::string> path_;
};

}  // namespace tovrin::base
