// The JSON reader: any bytes are refused or read, never crash, and what is read writes back as a
// text the strict reader takes to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin/base/json.hpp"

using namespace tovrin::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto strict = parse_json_strict(text);
  auto lenient = parse_json(text, DuplicateKeys::keep_last);
  if (strict && !lenient) std::abort();  // keep_last refuses nothing strict reading takes
  if (!lenient) return 0;
  std::string written = to_compact_text(*lenient);
  auto again = parse_json_strict(written);
  if (!again || *again != *lenient) std::abort();
  if (!lenient->is_object() && !lenient->is_array()) (void)invalid_type(*lenient, "anything");
  return 0;
}
