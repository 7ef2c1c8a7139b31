#pragma once

// The time limits the app and the service must agree on: the service answers every call, with its
// own failure if need be, before the app stops waiting for it.
#include <chrono>

#include "tovrin/base/tools.hpp"

namespace tovrin::protocol {

// The longest the service lets one of its tools run (PowerShell).
inline constexpr std::chrono::seconds kToolLimit = base::deadlines::powershell;
// No change of an operation starts later than this after the operation began, however many
// adapters it goes through and whatever the tools do...
inline constexpr std::chrono::seconds kChangeTime{240};
// ...and putting back what a failure left has until this.
inline constexpr std::chrono::seconds kPutBackTime{330};
// How long the app waits for one call, from opening the pipe to the whole reply: three tool runs.
inline constexpr std::chrono::seconds kHelperCallLimit{360};

static_assert(kToolLimit == std::chrono::seconds(120));
static_assert(kToolLimit < kChangeTime, "one tool run fits in an operation's time to change");
static_assert(kChangeTime < kPutBackTime, "what a failure left has time to be put back");
static_assert(kPutBackTime < kHelperCallLimit, "the service answers before the app gives up");
static_assert(kHelperCallLimit == 3 * kToolLimit);

}  // namespace tovrin::protocol
