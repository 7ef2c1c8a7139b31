#pragma once

// Reading the JSON that a PowerShell script writes into an operation's private row record.
// The rules: UTF-8 bytes as they are; white space may surround the document and nothing else;
// a key given twice is a fault; unknown keys are ignored; a required field must be present and
// not null, an optional one may be missing or null; integers are whole JSON numbers read as
// signed 64-bit values, texts are strings and flags are true or false, nothing else.
#include <expected>
#include <string>
#include <string_view>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/json.hpp"

namespace tovrin::platform_windows {

using base::Json;

template <class T>
using RowResult = std::expected<T, std::string>;

// Parses the whole output; a syntax fault reads "<description> at line {} column {}".
[[nodiscard]] RowResult<Json> read_json_output(std::string_view bytes);

using base::invalid_type;

// The fields of one row object, null counting as missing; unless the value is an object, fails
// with "invalid type: ..., expected struct {name}". Fields are read with base's value readers.
[[nodiscard]] RowResult<base::FieldReader> open_row(const Json& value, std::string_view name);
RowResult<base::FieldReader> open_row(const Json&& value, std::string_view name) = delete;

}  // namespace tovrin::platform_windows
