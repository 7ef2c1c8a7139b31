#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tovrin/core/catalog.hpp"
#include "tovrin/core/finding.hpp"
#include "tovrin/core/probe_runner.hpp"

namespace tovrin::core {

// What the disable_startup_items recipe accepts in `items`: at most this many ids, each
// non-empty, of at most this many Unicode scalar values and without control characters. The
// startup rule offers only such ids, so the fix it proposes can be planned.
inline constexpr std::size_t kMaxStartupItems = 20;
inline constexpr std::size_t kMaxStartupIdChars = 300;

// A low disk gets a clean-up proposed when the cleanable areas hold at least this much in all.
// The topic report carries it, so the disk view offers cleaning by the same measure.
inline constexpr std::uint64_t kLowDiskCleanMinimum = 100'000'000;

// Runs the rules in order over whatever parts of the probes are present and returns the
// findings, highest severity first, keeping rule order among equals.
std::vector<Finding> evaluate_rules(const ProbeResults& probes,
                                    const std::vector<CatalogEntry>& catalog);

// Proposes free_disk_space when the measured areas hold at least `minimum` bytes in all:
// params {"areas": the areas holding any bytes, "bytes": the total}. True when it did; the
// finding is untouched otherwise.
bool attach_clean_recipe(Finding& finding, const ProbeResults& probes, std::uint64_t minimum);

// The names of the areas of kFineAreas that were checked and against which none of the findings
// counts, in that order.
std::vector<std::string> fine_topics(const ProbeResults& probes,
                                     const std::vector<Finding>& findings);

// Programs installed in the last 14 days whose publisher is absent or not the system's maker,
// newest first (stable among equal ages).
std::vector<InstalledApp> select_new_apps(const ProbeResults& probes);

}  // namespace tovrin::core
