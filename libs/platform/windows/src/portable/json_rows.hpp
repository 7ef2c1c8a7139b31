#pragma once

// Reading the JSON that a PowerShell script writes into an operation's private row record.
// The rules: UTF-8 bytes as they are; white space may surround the document and nothing else;
// a key given twice is a fault; unknown keys are ignored; a required field must be present and
// not null, an optional one may be missing or null; integers are whole JSON numbers read as
// signed 64-bit values, texts are strings and flags are true or false, nothing else.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/json.hpp"

namespace tovrin::platform_windows {

using base::Json;

template <class T>
using RowResult = std::expected<T, std::string>;

// Parses the whole output; a syntax fault reads "<description> at line {} column {}".
[[nodiscard]] RowResult<Json> read_json_output(std::string_view bytes);

// Field readers over one JSON object. Each fails with the reader's description of the fault.
[[nodiscard]] RowResult<bool> required_bool(const Json& object, std::string_view key);
[[nodiscard]] RowResult<std::string> required_text(const Json& object, std::string_view key);
[[nodiscard]] RowResult<const Json*> required_array(const Json& object, std::string_view key);
[[nodiscard]] RowResult<std::optional<bool>> optional_bool(const Json& object,
                                                           std::string_view key);
[[nodiscard]] RowResult<std::optional<std::string>> optional_text(const Json& object,
                                                                  std::string_view key);
[[nodiscard]] RowResult<std::optional<std::int64_t>> optional_integer(const Json& object,
                                                                      std::string_view key);
[[nodiscard]] RowResult<std::optional<std::vector<std::string>>> optional_text_list(
    const Json& object, std::string_view key);

using base::invalid_type;
// Fails unless the value is an object ("expected struct {name}").
[[nodiscard]] RowResult<void> expect_object(const Json& value, std::string_view name);

}  // namespace tovrin::platform_windows
