// The startup catalog reader: any text is refused with a message or read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovrin/core/catalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tovrin::core::parse_catalog(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
