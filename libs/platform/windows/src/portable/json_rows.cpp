#include "json_rows.hpp"

#include <fmt/format.h>

#include "tovrin/protocol/json_reader.hpp"

namespace tovrin::platform_windows {

RowResult<Json> read_json_output(std::string_view bytes) {
  return protocol::read_json_document(bytes);
}

RowResult<base::FieldReader> open_row(const Json& value, std::string_view name) {
  // Script output writes null for what it does not know: such a field counts as missing.
  return base::FieldReader::open(value, fmt::format("struct {}", name),
                                 base::FieldReader::Null::is_missing);
}

}  // namespace tovrin::platform_windows
