#pragma once

#include <cstdint>
#include <functional>

#include "operations.hpp"

namespace tovrin::service {

inline constexpr std::uint32_t kBeginSystemChange = 100;
inline constexpr std::uint32_t kEndSystemChange = 101;
inline constexpr std::uint32_t kModifySettings = 12;
inline constexpr std::uint32_t kErrorServiceDisabled = 1058;

// One call of the system's restore point function (the description is fixed by the caller of the
// system: "Tovrin: before fixes").
struct RestorePointCall {
  std::uint32_t event_type = kBeginSystemChange;
  std::uint32_t point_type = kModifySettings;
  std::int64_t sequence = 0;
};
struct RestorePointStatus {
  std::uint32_t status = 0;
  std::int64_t sequence = 0;
};

// The seam over SRSetRestorePointW; empty where System Restore is absent from the system.
using SetRestorePointFn = std::function<bool(const RestorePointCall&, RestorePointStatus&)>;

// Begins a restore point and, when that worked, ends it with the sequence number it returned.
[[nodiscard]] PlatformResult<void> create_restore_point(const SetRestorePointFn& set_restore_point);

// SRSetRestorePointW from the system folder's sfc.dll, or empty when the system has none.
SetRestorePointFn system_restore_point_fn();

}  // namespace tovrin::service
