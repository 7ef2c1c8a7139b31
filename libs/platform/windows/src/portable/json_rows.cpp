#include "json_rows.hpp"

#include <fmt/format.h>

#include <limits>

#include "tovrin/protocol/json_reader.hpp"

namespace tovrin::platform_windows {
namespace {

const Json* find(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string missing(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

}  // namespace

RowResult<Json> read_json_output(std::string_view bytes) {
  return protocol::read_json_document(bytes);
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
