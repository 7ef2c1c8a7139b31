#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tovrin/core/platform.hpp"

namespace tovrin::simulated {

// A simulated PC behind the Platform interface. Its state (drives, disks, startup entries,
// update and security status, uptime, adapters, DNS, proxy, browsers, installed programs, area
// sizes) comes from a JSON description and changes as operations change it. It can keep that
// state in a file, rewritten atomically after every change.
class SimulatedPlatform : public core::Platform {
 public:
  // The embedded sample PC, which shows a problem in every topic.
  static std::shared_ptr<SimulatedPlatform> sample();
  static std::string_view sample_description();

  [[nodiscard]] static std::expected<std::shared_ptr<SimulatedPlatform>, std::string> from_json(
      std::string_view description);

  // Keeps the state in `file`: read from it when it exists, otherwise taken from `initial`
  // (the sample PC when empty) and written there. Every change rewrites the file atomically.
  [[nodiscard]] static std::expected<std::shared_ptr<SimulatedPlatform>, std::string>
  with_state_file(const std::filesystem::path& file, std::string_view initial = {});

  // The current state as a description that from_json accepts.
  std::string describe() const;

  // --- Platform ---------------------------------------------------------------------------
  core::PlatformResult<std::vector<core::StartupEntry>> startup_entries() const override;
  core::PlatformResult<void> set_startup_enabled(const std::string& id,
                                                 bool enabled) const override;
  core::PlatformResult<std::vector<core::Drive>> drives() const override;
  core::PlatformResult<std::vector<core::PhysicalDisk>> physical_disks() const override;
  core::PlatformResult<core::UpdateStatus> update_status() const override;
  core::PlatformResult<core::SecurityStatus> security_status() const override;
  core::PlatformResult<std::uint64_t> uptime_secs() const override;
  core::PlatformResult<core::NetworkStatus> network_status() const override;
  core::PlatformResult<bool> ping_address(const core::Ipv4& address) const override;
  core::PlatformResult<bool> dns_resolves(const std::string& host, bool via_public) const override;
  core::PlatformResult<bool> tcp_reachable(const std::string& host,
                                           std::uint16_t port) const override;
  core::PlatformResult<void> restart_computer() const override;
  core::PlatformResult<void> open_system_page(core::SystemPage page) const override;
  core::PlatformResult<void> open_website(core::Site site) const override;
  core::PlatformResult<core::AreaSize> area_size(core::CleanArea area) const override;
  core::PlatformResult<core::AreaSize> clean_area(core::CleanArea area) const override;
  core::PlatformResult<void> flush_dns() const override;
  core::PlatformResult<void> set_proxy_enabled(bool enabled) const override;
  core::PlatformResult<std::vector<core::BrowserProfile>> browser_profiles() const override;
  core::PlatformResult<std::vector<core::InstalledApp>> installed_apps() const override;
  core::PlatformResult<bool> defender_quick_scan() const override;
  bool helper_available() const override;
  core::PlatformResult<void> create_restore_point() const override;
  core::PlatformResult<std::vector<std::string>> enable_adapters() const override;
  core::PlatformResult<void> disable_adapters(const std::vector<std::string>& names) const override;
  core::PlatformResult<void> renew_ip() const override;
  core::PlatformResult<std::vector<core::DnsSetting>> use_public_dns() const override;
  core::PlatformResult<void> restore_dns(
      const std::vector<core::DnsSetting>& settings) const override;

  ~SimulatedPlatform() override;

 private:
  struct State;
  SimulatedPlatform();
  std::unique_ptr<State> state_;
};

}  // namespace tovrin::simulated
