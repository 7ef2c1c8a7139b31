// The app's reply reader: any bytes are refused or read, and a reply it takes is written back by
// the service's writer as a line that reads to the same reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin/protocol/messages.hpp"

using namespace tovrin::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto response = parse_response(bytes);
  if (!response) return 0;
  auto again = parse_response(write_response(*response));
  if (!again || !(*again == *response)) std::abort();
  return 0;
}
