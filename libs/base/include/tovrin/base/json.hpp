#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovrin::base {

// Objects built at run time (arguments, parameters, rollback documents) keep their keys in
// ascending byte order: nlohmann::json's std::map does exactly that.
using Json = nlohmann::json;

// Records with fixed fields are written in field order with every key present (absent = null).
using OrderedJson = nlohmann::ordered_json;

struct [[nodiscard]] JsonError {
  std::string text;
};

// Arrays and objects may nest this deep and no deeper. A deeper text is refused ("recursion limit
// exceeded") before any of it is built, so neither reading, copying nor freeing a value recurses
// further than this, whatever the input.
inline constexpr int kMaxJsonDepth = 128;

enum class DuplicateKeys {
  refuse,     // "duplicate field `k`"
  keep_last,  // the later value wins, as files written by other programs are read
};

// Parses one JSON text in UTF-8, refusing every syntax or encoding error and any nesting deeper
// than kMaxJsonDepth. Surrounding white space is allowed; anything else after the value is not.
[[nodiscard]] std::expected<Json, JsonError> parse_json(std::string_view text,
                                                        DuplicateKeys duplicates);

// parse_json refusing a key given twice in any object.
[[nodiscard]] std::expected<Json, JsonError> parse_json_strict(std::string_view text);

// How a value is named in "invalid type: {}, expected {}" messages: string "x", integer `5`,
// floating point `1.5`, boolean `true`, null, sequence, map.
std::string describe_json_value(const Json& value);

// "invalid type: {found, described as above}, expected {expected}"
std::string invalid_type(const Json& found, std::string_view expected);

// Compact text of a value (no spaces), UTF-8 kept as it is.
std::string to_compact_text(const Json& value);
std::string to_compact_text(const OrderedJson& value);

}  // namespace tovrin::base
