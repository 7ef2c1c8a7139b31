#include "system_operations.hpp"

#include "adapters.hpp"
#include "dns.hpp"

namespace tovrin::service {

PlatformResult<void> SystemOperations::set_machine_startup(const std::string& name, bool enabled) {
  return service::set_machine_startup(StartupKeys{}, name, enabled, system_filetime_now);
}

PlatformResult<void> SystemOperations::create_restore_point() {
  if (!restore_point_) restore_point_ = system_restore_point_fn();
  return service::create_restore_point(*restore_point_);
}

PlatformResult<std::vector<std::string>> SystemOperations::enable_adapters() {
  return service::enable_adapters(runner_);
}

PlatformResult<void> SystemOperations::disable_adapters(const std::vector<std::string>& names) {
  return service::disable_adapters(runner_, names);
}

PlatformResult<void> SystemOperations::renew_ip() {
  return service::renew_ip(runner_);
}

PlatformResult<std::vector<DnsSetting>> SystemOperations::use_public_dns() {
  return service::use_public_dns(runner_);
}

PlatformResult<void> SystemOperations::restore_dns(const std::vector<DnsSetting>& settings) {
  return service::restore_dns(runner_, settings);
}

}  // namespace tovrin::service
