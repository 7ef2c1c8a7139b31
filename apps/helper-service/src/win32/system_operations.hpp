#pragma once

#include <optional>

#include "operations.hpp"
#include "restore_point.hpp"
#include "startup_state.hpp"
#include "tool_runner.hpp"

namespace tovrin::service {

// The operations on this PC: PowerShell and ipconfig through the tool runner, the registry, and
// System Restore.
class SystemOperations : public Operations {
 public:
  explicit SystemOperations(ToolRunner& runner) : runner_(runner) {}

  PlatformResult<void> set_machine_startup(const std::string& name, bool enabled) override;
  PlatformResult<void> create_restore_point() override;
  PlatformResult<std::vector<std::string>> enable_adapters() override;
  PlatformResult<void> disable_adapters(const std::vector<std::string>& names) override;
  PlatformResult<void> renew_ip() override;
  PlatformResult<std::vector<DnsSetting>> use_public_dns() override;
  PlatformResult<void> restore_dns(const std::vector<DnsSetting>& settings) override;

 private:
  ToolRunner& runner_;
  std::optional<SetRestorePointFn> restore_point_;  // looked up on first use
};

}  // namespace tovrin::service
