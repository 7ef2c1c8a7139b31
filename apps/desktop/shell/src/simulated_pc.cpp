#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "startup.hpp"
#include "tovrin/simulated/simulated_platform.hpp"

namespace tovrin::shell {

PlatformFactory simulated_pc_factory() {
  return [](const std::optional<std::filesystem::path>& app_data)
             -> std::expected<PlatformChoice, std::string> {
    std::error_code ec;
    // Without the folder there is no journal either: nothing is recorded against the sample.
    if (!app_data || (std::filesystem::create_directories(*app_data, ec), ec) ||
        !std::filesystem::is_directory(*app_data, ec)) {
      return PlatformChoice{simulated::SimulatedPlatform::sample(), true};
    }
    const auto file = *app_data / "simulated-pc.json";
    auto pc = simulated::SimulatedPlatform::with_state_file(file);
    if (pc) return PlatformChoice{std::move(*pc), true};
    // Never run on an unsaved stand-in: the journal would record fixes against a PC that is
    // gone at the next start. The file is left as it is, for the user to look at.
    const auto name = file.u8string();
    return std::unexpected(fmt::format(
        "the simulated PC saved in {} cannot be used: {}. To start afresh with the sample PC, "
        "move that file away or delete it and start Tovrin again.",
        reinterpret_cast<const char*>(name.c_str()), pc.error()));
  };
}

}  // namespace tovrin::shell
