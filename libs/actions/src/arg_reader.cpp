/*
 * Builds the shared JSON argument readers and their fixed message wording. read_field checks that
 * the value is an object before looking up the key. read_string_list converts an array to strings
 * and stops at the first item that is not a string.
 */
#include "arg_reader.hpp"

#include <fmt/format.h>

namespace tovrin::actions {

// Examples: {"a"} gives "`a`", {"a","b"} gives "`a` or `b`", {"a","b","c"} gives "one of `a`, `b`,
// `c`", and an empty list gives empty text.
std::string expected_names(std::initializer_list<std::string_view> names) {
  std::string out;
  if (names.size() > 2) out = "one of ";
  std::size_t i = 0;
  for (auto name : names) {
    if (i > 0) out += names.size() == 2 ? " or " : ", ";
    out += fmt::format("`{}`", name);
    ++i;
  }
  return out;
}

std::expected<const Json*, std::string> read_field(const Json& object, std::string_view key,
                                                   std::string_view struct_name) {
  if (!object.is_object()) {
    return std::unexpected(invalid_type(object, fmt::format("struct {}", struct_name)));
  }
  auto it = object.find(key);
  if (it == object.end()) return std::unexpected(fmt::format("missing field `{}`", key));
  // The pointer points into `object`, so it is valid only while `object` lives unchanged.
  return &*it;
}

std::expected<std::vector<std::string>, std::string> read_string_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    // One bad item fails the whole list; no partial list is returned.
    if (!item.is_string()) return std::unexpected(invalid_type(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace tovrin::actions
