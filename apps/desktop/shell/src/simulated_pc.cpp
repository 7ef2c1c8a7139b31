#include <cstdio>
#include <system_error>

#include "startup.hpp"
#include "tovrin/simulated/simulated_platform.hpp"

namespace tovrin::shell {

PlatformFactory simulated_pc_factory() {
  return [](const std::optional<std::filesystem::path>& app_data) -> PlatformChoice {
    if (app_data) {
      std::error_code ec;
      std::filesystem::create_directories(*app_data, ec);
      const auto file = *app_data / "simulated-pc.json";
      auto pc = simulated::SimulatedPlatform::with_state_file(file);
      if (pc) return {std::move(*pc), true};
      // The file is left as it is, for the user to mend or remove.
      const auto name = file.u8string();
      std::fprintf(stderr, "tovrin: %s: %s; using the sample PC without saving it\n",
                   reinterpret_cast<const char*>(name.c_str()), pc.error().c_str());
    }
    return {simulated::SimulatedPlatform::sample(), true};
  };
}

}  // namespace tovrin::shell
