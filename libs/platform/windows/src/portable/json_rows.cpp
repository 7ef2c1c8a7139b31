#include "json_rows.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "tovrin/base/unicode.hpp"

namespace tovrin::platform_windows {
namespace {

// nlohmann's texts read "[json.exception.parse_error.101] parse error at line 1, column 5:
// syntax error while parsing value - ..."; ours put the position last.
std::string reformat_parse_error(const std::string& what) {
  auto at = what.find(" at line ");
  auto comma = what.find(", column ", at == std::string::npos ? 0 : at);
  auto colon = what.find(": ", comma == std::string::npos ? 0 : comma);
  if (at == std::string::npos || comma == std::string::npos || colon == std::string::npos) {
    auto bracket = what.find("] ");
    return base::utf8_lossy(what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos
                                ? what.substr(bracket + 2)
                                : what);
  }
  std::string line = what.substr(at + 9, comma - (at + 9));
  std::string column = what.substr(comma + 9, colon - (comma + 9));
  return base::utf8_lossy(
      fmt::format("{} at line {} column {}", what.substr(colon + 2), line, column));
}

const Json* find(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string missing(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

}  // namespace

RowResult<Json> read_json_output(std::string_view bytes) {
  auto parsed = base::parse_json_strict(bytes);
  if (!parsed) return std::unexpected(reformat_parse_error(parsed.error().text));
  return std::move(*parsed);
}

std::string invalid_type(const Json& found, std::string_view what) {
  return fmt::format("invalid type: {}, expected {}", base::describe_json_value(found), what);
}

RowResult<void> expect_object(const Json& value, std::string_view name) {
  if (!value.is_object())
    return std::unexpected(invalid_type(value, fmt::format("struct {}", name)));
  return {};
}

RowResult<bool> required_bool(const Json& object, std::string_view key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::unexpected(missing(key));
  if (!v->is_boolean()) return std::unexpected(invalid_type(*v, "a boolean"));
  return v->get<bool>();
}

RowResult<std::string> required_text(const Json& object, std::string_view key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::unexpected(missing(key));
  if (!v->is_string()) return std::unexpected(invalid_type(*v, "a string"));
  return v->get<std::string>();
}

RowResult<const Json*> required_array(const Json& object, std::string_view key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::unexpected(missing(key));
  if (!v->is_array()) return std::unexpected(invalid_type(*v, "a sequence"));
  return v;
}

RowResult<std::optional<bool>> optional_bool(const Json& object, std::string_view key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return std::unexpected(invalid_type(*v, "a boolean"));
  return v->get<bool>();
}

RowResult<std::optional<std::string>> optional_text(const Json& object, std::string_view key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return std::unexpected(invalid_type(*v, "a string"));
  return v->get<std::string>();
}

RowResult<std::optional<std::int64_t>> optional_integer(const Json& object, std::string_view key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::optional<std::int64_t>{};
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(fmt::format("invalid value: integer `{}`, expected i64", u));
    }
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::unexpected(invalid_type(*v, "i64"));
}

RowResult<std::optional<std::vector<std::string>>> optional_text_list(const Json& object,
                                                                      std::string_view key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::optional<std::vector<std::string>>{};
  if (!v->is_array()) return std::unexpected(invalid_type(*v, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : *v) {
    if (!item.is_string()) return std::unexpected(invalid_type(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace tovrin::platform_windows
