// The operations that need administrator rights. They go to the helper service over its pipe.
#include "helper_client.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {

namespace {
core::PlatformError unreachable() { return core::PlatformError::needs_admin(); }
}  // namespace

core::PlatformResult<void> helper_set_machine_startup(const std::string&, const std::string&, bool,
                                                      const std::string&) {
  return std::unexpected(unreachable());
}

bool WindowsPlatform::helper_available() const { return false; }
core::PlatformResult<void> WindowsPlatform::create_restore_point() const {
  return std::unexpected(unreachable());
}
core::PlatformResult<std::vector<std::string>> WindowsPlatform::enable_adapters() const {
  return std::unexpected(unreachable());
}
core::PlatformResult<void> WindowsPlatform::disable_adapters(const std::vector<std::string>&) const {
  return std::unexpected(unreachable());
}
core::PlatformResult<void> WindowsPlatform::renew_ip() const { return std::unexpected(unreachable()); }
core::PlatformResult<std::vector<core::DnsSetting>> WindowsPlatform::use_public_dns() const {
  return std::unexpected(unreachable());
}
core::PlatformResult<void> WindowsPlatform::restore_dns(const std::vector<core::DnsSetting>&) const {
  return std::unexpected(unreachable());
}

}  // namespace tovrin::platform_windows
