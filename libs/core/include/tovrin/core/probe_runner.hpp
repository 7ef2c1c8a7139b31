#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tovrin/core/platform.hpp"
#include "tovrin/core/topics.hpp"

namespace tovrin::core {

// Everything one check read. A part is absent when its area was not run or the operation behind
// it failed; the record does not tell these apart.
struct ProbeResults {
  std::optional<std::vector<Drive>> drives;
  std::optional<std::vector<PhysicalDisk>> physical_disks;
  // Present whenever the disk area ran: one pair per area whose size could be read.
  std::optional<std::vector<std::pair<CleanArea, AreaSize>>> cleanable;
  std::optional<std::vector<StartupEntry>> startup;
  bool helper_available = false;
  std::optional<UpdateStatus> updates;
  std::optional<SecurityStatus> security;
  std::optional<std::vector<InstalledApp>> installed_apps;
  std::optional<std::uint64_t> uptime_secs;
  std::optional<std::vector<BrowserProfile>> browsers;
};

// Called from the probe threads, possibly several at once, after an area's parts are stored.
using ProbeProgress = std::function<void(ProbeArea)>;

// Reads every listed area on a thread of its own, all at once, and returns when all are done.
// Never fails: a failed operation only leaves its part absent.
ProbeResults run_probes(const Platform& platform, const std::vector<ProbeArea>& areas,
                        const ProbeProgress& progress);

}  // namespace tovrin::core
