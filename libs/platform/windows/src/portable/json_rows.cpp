#include "json_rows.hpp"

#include <fmt/format.h>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/protocol/json_reader.hpp"

namespace tovrin::platform_windows {
namespace {

// Script output writes null for what it does not know: such a field counts as missing.
base::FieldReader row(const Json& object) {
  return base::FieldReader(object, base::FieldReader::Null::is_missing);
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
  return row(object).required(key, base::read_bool);
}

RowResult<std::string> required_text(const Json& object, std::string_view key) {
  return row(object).required(key, base::read_string);
}

RowResult<const Json*> required_array(const Json& object, std::string_view key) {
  return row(object).required(key, base::read_array);
}

RowResult<std::optional<bool>> optional_bool(const Json& object, std::string_view key) {
  return row(object).optional(key, base::read_bool);
}

RowResult<std::optional<std::string>> optional_text(const Json& object, std::string_view key) {
  return row(object).optional(key, base::read_string);
}

RowResult<std::optional<std::int64_t>> optional_integer(const Json& object, std::string_view key) {
  return row(object).optional(key, [](const Json& v) { return base::read_i64(v, "i64"); });
}

RowResult<std::optional<std::vector<std::string>>> optional_text_list(const Json& object,
                                                                      std::string_view key) {
  return row(object).optional(key, base::read_string_list);
}

}  // namespace tovrin::platform_windows
