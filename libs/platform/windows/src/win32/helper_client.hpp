#pragma once

#include <string>

#include "tovrin/core/platform_error.hpp"

namespace tovrin::platform_windows {

// The machine-wide startup switch through the helper service; a not_found reply names `id`.
core::PlatformResult<void> helper_set_machine_startup(const std::string& pipe_name,
                                                      const std::string& name, bool enabled,
                                                      const std::string& id);

}  // namespace tovrin::platform_windows
