// The adapter list script's output, as the service reads it before it switches adapters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adapters.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view out(reinterpret_cast<const char*>(data), size);
  auto rows = tovrin::service::parse_adapter_rows(out);
  if (rows) {
    for (const auto& row : *rows) (void)row.name.size();
  }
  return 0;
}
