#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::test_support {

// The platform operations, in the interface's order; the names are the operations' names.
enum class Op {
  startup_entries,
  set_startup_enabled,
  drives,
  physical_disks,
  update_status,
  security_status,
  uptime_secs,
  network_status,
  ping_address,
  dns_resolves,
  tcp_reachable,
  restart_computer,
  open_system_page,
  open_website,
  area_size,
  clean_area,
  flush_dns,
  set_proxy_enabled,
  browser_profiles,
  installed_apps,
  defender_quick_scan,
  helper_available,
  create_restore_point,
  enable_adapters,
  disable_adapters,
  renew_ip,
  use_public_dns,
  restore_dns,
};

// One logged call: the operation and its arguments as compact text ("" when it has none),
// e.g. {Op::set_startup_enabled, "HKCU:Run:Spotify false"}.
struct Call {
  Op op;
  std::string args;
  friend bool operator==(const Call&, const Call&) = default;
};

// A latch: a call that meets it signals `entered` and then waits until `release`.
class Gate {
 public:
  void release();
  void wait_entered();  // blocks until a call has reached the gate
  bool entered() const;

  // Used by the platform.
  void enter_and_wait();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool released_ = false;
};

// A Platform that forwards every call to another one, after logging it and applying the test's
// scripts: scripted failures, gates that hold a call until released, delays. Scripts are
// checked when a call starts, before the platform underneath sees it, so a scripted failure
// changes nothing. Each has its own lock, never held while a call waits at a gate or sleeps, so
// scripted calls do not hold up other threads.
class ScriptedPlatform : public core::Platform {
 public:
  explicit ScriptedPlatform(std::shared_ptr<const core::Platform> inner);
  ~ScriptedPlatform() override;

  // The next `times` calls of `op` fail with `error`.
  void fail_next(Op op, core::PlatformError error, int times = 1);
  // Every call of `op` fails with `error` until clear_scripts().
  void fail_always(Op op, core::PlatformError error);
  // Every call of `op` whose logged arguments equal `args` fails with `error`.
  void fail_when(Op op, std::string args, core::PlatformError error);
  // The next call of `op` is carried out underneath and then answers `error`, as a change whose
  // reply was lost after it was made. Privileged operations only (those of the helper service).
  void lose_reply_next(Op op, core::PlatformError error);
  // The next call of `op` stops at `gate` before it does its work.
  void gate_next(Op op, std::shared_ptr<Gate> gate);
  // Every call of `op` sleeps this long before its work (benchmarks).
  void set_delay(Op op, std::chrono::microseconds delay);
  void clear_scripts();

  // The log of every call so far, in call order (calls from several threads interleave).
  std::vector<Call> calls() const;
  std::vector<Call> calls_of(Op op) const;
  void clear_calls();

  // --- Platform ---------------------------------------------------------------------------
  core::PlatformResult<std::vector<core::StartupEntry>> startup_entries() const override;
  [[nodiscard]] core::PlatformResult<void> set_startup_enabled(const std::string& id,
                                                               bool enabled) const override;
  core::PlatformResult<std::vector<core::Drive>> drives() const override;
  core::PlatformResult<std::vector<core::PhysicalDisk>> physical_disks() const override;
  core::PlatformResult<core::UpdateStatus> update_status() const override;
  core::PlatformResult<core::SecurityStatus> security_status() const override;
  core::PlatformResult<std::uint64_t> uptime_secs() const override;
  core::PlatformResult<core::NetworkStatus> network_status() const override;
  core::PlatformResult<bool> ping_address(const core::Ipv4& address) const override;
  core::PlatformResult<bool> dns_resolves(const std::string& host, bool via_public) const override;
  [[nodiscard]] core::PlatformResult<bool> tcp_reachable(const std::string& host,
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
  [[nodiscard]] core::PlatformResult<void> restore_dns(
      const std::vector<core::DnsSetting>& settings) const override;

 private:
  struct Scripts;
  std::shared_ptr<const core::Platform> inner_;
  std::unique_ptr<Scripts> scripts_;
};

}  // namespace tovrin::test_support

namespace tovrin::base {
template <>
struct EnumNames<test_support::Op> {
  // clang-format off
  static constexpr std::array<std::string_view, 28> names{
      "startup_entries",  "set_startup_enabled", "drives",           "physical_disks",
      "update_status",    "security_status",     "uptime_secs",      "network_status",
      "ping_address",     "dns_resolves",        "tcp_reachable",    "restart_computer",
      "open_system_page", "open_website",        "area_size",        "clean_area",
      "flush_dns",        "set_proxy_enabled",   "browser_profiles", "installed_apps",
      "defender_quick_scan", "helper_available", "create_restore_point", "enable_adapters",
      "disable_adapters", "renew_ip",            "use_public_dns",   "restore_dns"};
  // clang-format on
};
}  // namespace tovrin::base
