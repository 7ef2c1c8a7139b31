/*
 * Creates a System Restore point through the injected RestorePointApi: an empty set_restore_point
 * means not supported, COM is initialised around the calls, and a begin call that succeeds is
 * followed by an end call carrying the sequence number it returned.
 */
#include "restore_point.hpp"

#include <fmt/format.h>

#include "tovrin/base/result.hpp"

namespace tovrin::service {

PlatformResult<void> create_restore_point(const RestorePointApi& api) {
  const auto& set_restore_point = api.set_restore_point;
  if (!set_restore_point) return std::unexpected(PlatformError::not_supported());
  TOVRIN_TRY(initialized, api.initialize_com());
  // The destructor uninitialises COM on every return below, but only when initialize_com said the
  // call must be matched.
  struct Uninitialize {
    const RestorePointApi& api;
    bool initialized;
    ~Uninitialize() {
      if (initialized) api.uninitialize_com();
    }
  } uninitialize{api, *initialized};
  RestorePointCall call;
  RestorePointStatus status;
  // The same call object is reused for the end call, with only its event type and sequence
  // changed.
  if (set_restore_point(call, status)) {
    call.event_type = kEndSystemChange;
    call.sequence = status.sequence;
    RestorePointStatus ignored;
    // Only the start of the change matters; an end that fails leaves a usable point.
    (void)set_restore_point(call, ignored);
    return {};
  }
  // kErrorServiceDisabled from the begin call is reported as not supported, like an absent
  // function; any other code becomes an Os error with the number.
  if (status.status == kErrorServiceDisabled) {
    return std::unexpected(PlatformError::not_supported());
  }
  return std::unexpected(PlatformError::os(fmt::format("System Restore error {}", status.status)));
}

}  // namespace tovrin::service
