#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "json_rows.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::platform_windows {

// Fixed scripts of the system-state probes; they take no input.
extern const std::string_view kPhysicalDisksScript;
extern const std::string_view kUpdateScript;
extern const std::string_view kSecurityScript;

// A JSON array of {name?, health?}; "Healthy" is healthy, "Warning" and "Unhealthy" failing,
// anything else unknown (exact case).
[[nodiscard]] RowResult<std::vector<core::PhysicalDisk>> read_physical_disks(
    std::string_view bytes);

// {days?}: the days when they fit an unsigned 32-bit number, else absent.
[[nodiscard]] RowResult<std::optional<std::uint32_t>> read_update_days(std::string_view bytes);

// {enabled?, realtime?, age?, others?}
[[nodiscard]] RowResult<core::SecurityStatus> read_security_status(std::string_view bytes);

// A whole number that fits an unsigned 32-bit value, else nothing.
std::optional<std::uint32_t> fit_u32(std::optional<std::int64_t> value);

}  // namespace tovrin::platform_windows
