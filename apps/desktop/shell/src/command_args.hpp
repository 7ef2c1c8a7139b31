#pragma once

// Reading a command call's JSON arguments. Each argument is one key of the call's argument object
// (other members are ignored), its value read by one of base's value readers; a failure is the
// rejection text
//   invalid args `<key>` for command `<command>`: <reason>
// so the first argument that cannot be read settles the call.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::shell {

template <class T>
using ArgResult = std::expected<T, std::string>;

// What whole-number arguments expect.
inline constexpr std::string_view kI64 = "a signed 64-bit integer";

class ArgReader {
 public:
  ArgReader(std::string_view command, const base::Json& args) : command_(command), args_(args) {}
  ArgReader(std::string_view command, const base::Json&& args) = delete;

  // The argument `key` read by `read(value, extra...)`: `get("id", base::read_i64, kI64)`.
  template <class Read, class... Extra>
  auto get(std::string_view key, Read&& read, Extra&&... extra) const
      -> decltype(read(std::declval<const base::Json&>(), std::forward<Extra>(extra)...)) {
    TOVRIN_TRY(member, lookup(key));
    auto out = read(**member, std::forward<Extra>(extra)...);
    if (!out) return std::unexpected(invalid(key, out.error()));
    return out;
  }

 private:
  [[nodiscard]] ArgResult<const base::Json*> lookup(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const base::Json& args_;
};

// Any JSON value, null included.
[[nodiscard]] ArgResult<base::Json> read_any(const base::Json& value);
// A list of {"finding_id", "recipe_id", "params"} objects, all three keys required, or of arrays
// of those three values in that order.
[[nodiscard]] ArgResult<std::vector<FixRequest>> read_fix_requests(const base::Json& value);

}  // namespace tovrin::shell
