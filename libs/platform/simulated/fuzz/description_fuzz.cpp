// The simulated PC's description reader: any text is refused with a message or read, and the
// state it reads describes itself as a text that reads to the same description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin/simulated/simulated_platform.hpp"

using tovrin::simulated::SimulatedPlatform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pc =
      SimulatedPlatform::from_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!pc) return 0;
  std::string described = (*pc)->describe();
  auto again = SimulatedPlatform::from_json(described);
  if (!again || (*again)->describe() != described) std::abort();
  return 0;
}
