#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tovrin/core/platform_error.hpp"
#include "tovrin/protocol/dns_setting.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::service {

using core::PlatformError;
using core::PlatformResult;
using protocol::DnsSetting;

// The privileged operations that the pipe server dispatches to.
class Operations {
 public:
  virtual ~Operations() = default;
  // Why the request must not run, asked just before it would: an undo of something this service
  // did not change. Nothing when it may run.
  [[nodiscard]] virtual PlatformResult<std::optional<std::string>> refusal(
      const protocol::Request&) {
    return std::nullopt;
  }
  [[nodiscard]] virtual PlatformResult<void> set_machine_startup(const std::string& name,
                                                                 bool enabled) = 0;
  [[nodiscard]] virtual PlatformResult<void> create_restore_point() = 0;
  // The names of the adapters enabled, in list order.
  [[nodiscard]] virtual PlatformResult<std::vector<std::string>> enable_adapters() = 0;
  [[nodiscard]] virtual PlatformResult<void> disable_adapters(
      const std::vector<std::string>& names) = 0;
  [[nodiscard]] virtual PlatformResult<void> renew_ip() = 0;
  // The settings replaced, in the order changed.
  [[nodiscard]] virtual PlatformResult<std::vector<DnsSetting>> use_public_dns() = 0;
  [[nodiscard]] virtual PlatformResult<void> restore_dns(
      const std::vector<DnsSetting>& settings) = 0;
};

}  // namespace tovrin::service
