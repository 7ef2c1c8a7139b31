#pragma once

// Reading a command call's JSON arguments. Each reader looks one key up in the call's argument
// object (other members are ignored) and converts its value; a failure is the rejection text
//   invalid args `<key>` for command `<command>`: <reason>
// so the first argument that cannot be read settles the call.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::shell {

template <class T>
using ArgResult = std::expected<T, std::string>;

class ArgReader {
 public:
  ArgReader(std::string_view command, const base::Json& args) : command_(command), args_(args) {}

  [[nodiscard]] ArgResult<std::string> string(std::string_view key) const;
  // Any JSON value, null included; only a missing key is refused.
  [[nodiscard]] ArgResult<base::Json> value(std::string_view key) const;
  [[nodiscard]] ArgResult<std::int64_t> i64(std::string_view key) const;
  // A list of {"finding_id", "recipe_id", "params"} objects, all three keys required, or of
  // arrays of those three values in that order.
  [[nodiscard]] ArgResult<std::vector<FixRequest>> fix_requests(std::string_view key) const;

  // An enumeration by its exact wire name.
  template <class E>
  [[nodiscard]] ArgResult<E> name(std::string_view key) const {
    TOVRIN_TRY(member, lookup(key));
    auto value = base::read_enum<E>(**member, "a string");
    if (!value) return std::unexpected(invalid(key, value.error()));
    return *value;
  }

 private:
  [[nodiscard]] ArgResult<const base::Json*> lookup(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const base::Json& args_;
};

}  // namespace tovrin::shell
