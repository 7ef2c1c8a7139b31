// The service's request reader: any line is refused or read, and a request it takes is written
// back by the app's writer as a line that reads to the same request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin/protocol/messages.hpp"

using namespace tovrin::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto request = parse_request(line);
  if (!request) return 0;
  std::string written = write_request(*request);
  if (written.empty() || written.back() != '\n') std::abort();
  written.pop_back();
  auto again = parse_request(written);
  if (!again || !(*again == *request)) std::abort();
  return 0;
}
