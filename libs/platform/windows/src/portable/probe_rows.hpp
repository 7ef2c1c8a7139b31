#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/core/platform.hpp"

namespace tovrin::platform_windows {

// Fixed scripts of the system-state probes; they take no input.
extern const std::string_view kPhysicalDisksScript;
extern const std::string_view kUpdateScript;
extern const std::string_view kSecurityScript;

// The scripts' output is one JSON document in UTF-8 with only white space around it. In its
// objects a key given twice is a fault, unknown keys are passed over, and a field marked `?` may
// be missing or null. Faults say where they are (" at line {} column {}").

// A JSON array of {name?, health?}; "Healthy" is healthy, "Warning" and "Unhealthy" failing,
// anything else unknown (exact case).
[[nodiscard]] std::expected<std::vector<core::PhysicalDisk>, std::string> read_physical_disks(
    std::string_view bytes);

// {days?}: the days when they fit an unsigned 32-bit number, else absent.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, std::string> read_update_days(
    std::string_view bytes);

// {enabled?, realtime?, age?, others?}
[[nodiscard]] std::expected<core::SecurityStatus, std::string> read_security_status(
    std::string_view bytes);

// A whole number that fits an unsigned 32-bit value, else nothing.
std::optional<std::uint32_t> fit_u32(std::optional<std::int64_t> value);

}  // namespace tovrin::platform_windows
