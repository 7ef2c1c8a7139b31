#pragma once

// Readers for the small JSON records that actions take as arguments and rollback documents.
// Their messages are the ones every reader of this code base uses: "missing field `k`",
// "invalid type: integer `5`, expected a string", "unknown variant `x`, expected one of ...".

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"

namespace tovrin::actions {

using base::Json;

using base::invalid_type;

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(std::initializer_list<std::string_view> names);

// The value under `key` of an argument object; the object itself must be a JSON object.
std::expected<const Json*, std::string> read_field(const Json& object, std::string_view key,
                                                   std::string_view struct_name);

std::expected<std::vector<std::string>, std::string> read_string_list(const Json& value);

// A list of enumeration values given by their wire names.
template <class E>
std::expected<std::vector<E>, std::string> read_enum_list(const Json& value,
                                                          std::string_view enum_type) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<E> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) {
      return std::unexpected(invalid_type(item, std::string("enum ") + std::string(enum_type)));
    }
    const auto& name = item.get_ref<const std::string&>();
    auto parsed = base::enum_from_name<E>(name);
    if (!parsed) {
      return std::unexpected("unknown variant `" + name + "`, expected one of " +
                             base::enum_name_list<E>());
    }
    out.push_back(*parsed);
  }
  return out;
}

}  // namespace tovrin::actions
