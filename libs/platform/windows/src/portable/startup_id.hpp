#pragma once

// The ids by which the startup entries are switched.
#include <string>
#include <string_view>

#include "tovrin/core/platform_error.hpp"

namespace tovrin::platform_windows {

struct StartupId {
  bool machine = false;  // "HKLM" rather than "HKCU"
  std::string name;      // everything after the first ":Run:"
};

// "HKCU:Run:<name>" or "HKLM:Run:<name>", scope exact; anything else is NotFound with the id.
[[nodiscard]] core::PlatformResult<StartupId> parse_startup_id(std::string_view id);

}  // namespace tovrin::platform_windows
