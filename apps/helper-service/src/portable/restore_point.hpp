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

// System Restore as a service must call it: COM initialised on the calling thread around the
// calls (the process has set COM security once, at its start, so that System Restore can call it
// back), and the function itself from srclient.dll.
struct RestorePointApi {
  // CoInitializeEx on the calling thread: true when it must be matched by uninitialize_com, false
  // when the thread already had COM of another kind (which serves as well), or the error.
  std::function<PlatformResult<bool>()> initialize_com;
  std::function<void()> uninitialize_com;
  SetRestorePointFn set_restore_point;
};

// Begins a restore point and, when that worked, ends it with the sequence number it returned.
[[nodiscard]] PlatformResult<void> create_restore_point(const RestorePointApi& api);

}  // namespace tovrin::service
