#include "tovrin/testing/scripted_platform.hpp"

#include <fmt/format.h>

#include <deque>
#include <optional>
#include <thread>
#include <utility>

#include "tovrin/base/ipv4.hpp"
#include "tovrin/base/json.hpp"

namespace tovrin::test_support {
namespace {

using core::PlatformError;
using core::PlatformResult;

std::size_t index(Op op) {
  return static_cast<std::size_t>(op);
}

std::unexpected<PlatformError> fail(PlatformError error) {
  return std::unexpected(std::move(error));
}

// The result of a call carried out underneath, unless its reply is scripted to be lost.
template <class T>
PlatformResult<T> unless_lost(std::optional<PlatformError> lost, PlatformResult<T> result) {
  if (lost) return fail(std::move(*lost));
  return result;
}

std::string list_text(const std::vector<std::string>& names) {
  return base::to_compact_text(base::OrderedJson(names));
}

}  // namespace

struct ScriptedPlatform::Scripts {
  static constexpr std::size_t kOps = base::enum_count<Op>();

  struct Failure {
    PlatformError error;
    int times;
  };

  // Logs the call, then applies the scripts of its operation: takes the next gate and waits at
  // it, sleeps the delay, and returns the scripted error if there is one. Which error a call
  // gets is decided when it starts, so concurrent calls take scripted failures in call order.
  std::optional<PlatformError> enter(Op op, std::string args);
  // The lost reply scripted for the call of `op` that has just been carried out, if any.
  std::optional<PlatformError> lost_reply(Op op);

  std::mutex mutex;
  std::array<std::deque<Failure>, kOps> next;
  std::array<std::optional<PlatformError>, kOps> always;
  std::array<std::vector<std::pair<std::string, PlatformError>>, kOps> when;
  std::array<std::deque<std::shared_ptr<Gate>>, kOps> gates;
  std::array<std::deque<PlatformError>, kOps> lost;
  std::array<std::chrono::microseconds, kOps> delays{};

  mutable std::mutex log_mutex;
  std::vector<Call> log;
};

void Gate::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  cv_.notify_all();
}

void Gate::wait_entered() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return entered_; });
}

bool Gate::entered() const {
  std::lock_guard lock(mutex_);
  return entered_;
}

void Gate::enter_and_wait() {
  std::unique_lock lock(mutex_);
  entered_ = true;
  cv_.notify_all();
  cv_.wait(lock, [&] { return released_; });
}

std::optional<PlatformError> ScriptedPlatform::Scripts::enter(Op op, std::string args) {
  std::shared_ptr<Gate> gate;
  std::chrono::microseconds delay{};
  std::optional<PlatformError> failure;
  {
    std::lock_guard lock(mutex);
    auto i = index(op);
    for (const auto& [when_args, error] : when[i]) {
      if (when_args == args) failure = error;
    }
    if (!gates[i].empty()) {
      gate = std::move(gates[i].front());
      gates[i].pop_front();
    }
    delay = delays[i];
    // An argument-bound failure wins over the counted and standing ones.
    if (!failure && !next[i].empty()) {
      failure = next[i].front().error;
      if (--next[i].front().times == 0) next[i].pop_front();
    } else if (!failure && always[i]) {
      failure = always[i];
    }
  }
  {
    std::lock_guard lock(log_mutex);
    log.push_back(Call{op, std::move(args)});
  }
  if (gate) gate->enter_and_wait();
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  return failure;
}

std::optional<PlatformError> ScriptedPlatform::Scripts::lost_reply(Op op) {
  std::lock_guard lock(mutex);
  auto& queue = lost[index(op)];
  if (queue.empty()) return std::nullopt;
  auto error = std::move(queue.front());
  queue.pop_front();
  return error;
}

ScriptedPlatform::ScriptedPlatform(std::shared_ptr<const core::Platform> inner)
    : inner_(std::move(inner)), scripts_(std::make_unique<Scripts>()) {}

ScriptedPlatform::~ScriptedPlatform() = default;

void ScriptedPlatform::fail_next(Op op, PlatformError error, int times) {
  if (times <= 0) return;
  std::lock_guard lock(scripts_->mutex);
  scripts_->next[index(op)].push_back(Scripts::Failure{std::move(error), times});
}

void ScriptedPlatform::fail_always(Op op, PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->always[index(op)] = std::move(error);
}

void ScriptedPlatform::fail_when(Op op, std::string args, PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->when[index(op)].emplace_back(std::move(args), std::move(error));
}

void ScriptedPlatform::lose_reply_next(Op op, PlatformError error) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->lost[index(op)].push_back(std::move(error));
}

void ScriptedPlatform::gate_next(Op op, std::shared_ptr<Gate> gate) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->gates[index(op)].push_back(std::move(gate));
}

void ScriptedPlatform::set_delay(Op op, std::chrono::microseconds delay) {
  std::lock_guard lock(scripts_->mutex);
  scripts_->delays[index(op)] = delay;
}

void ScriptedPlatform::clear_scripts() {
  std::lock_guard lock(scripts_->mutex);
  for (auto& queue : scripts_->next) queue.clear();
  for (auto& error : scripts_->always) error.reset();
  for (auto& list : scripts_->when) list.clear();
  for (auto& queue : scripts_->gates) queue.clear();
  for (auto& queue : scripts_->lost) queue.clear();
  scripts_->delays.fill(std::chrono::microseconds{0});
}

std::vector<Call> ScriptedPlatform::calls() const {
  std::lock_guard lock(scripts_->log_mutex);
  return scripts_->log;
}

std::vector<Call> ScriptedPlatform::calls_of(Op op) const {
  std::lock_guard lock(scripts_->log_mutex);
  std::vector<Call> out;
  for (const auto& call : scripts_->log) {
    if (call.op == op) out.push_back(call);
  }
  return out;
}

void ScriptedPlatform::clear_calls() {
  std::lock_guard lock(scripts_->log_mutex);
  scripts_->log.clear();
}

// --- Platform operations: log and script, then forward --------------------------------------

PlatformResult<std::vector<core::StartupEntry>> ScriptedPlatform::startup_entries() const {
  if (auto error = scripts_->enter(Op::startup_entries, {})) return fail(*error);
  return inner_->startup_entries();
}

PlatformResult<void> ScriptedPlatform::set_startup_enabled(const std::string& id,
                                                           bool enabled) const {
  if (auto error = scripts_->enter(Op::set_startup_enabled, fmt::format("{} {}", id, enabled))) {
    return fail(*error);
  }
  auto result = inner_->set_startup_enabled(id, enabled);
  return unless_lost(scripts_->lost_reply(Op::set_startup_enabled), std::move(result));
}

PlatformResult<std::vector<core::Drive>> ScriptedPlatform::drives() const {
  if (auto error = scripts_->enter(Op::drives, {})) return fail(*error);
  return inner_->drives();
}

PlatformResult<std::vector<core::PhysicalDisk>> ScriptedPlatform::physical_disks() const {
  if (auto error = scripts_->enter(Op::physical_disks, {})) return fail(*error);
  return inner_->physical_disks();
}

PlatformResult<core::UpdateStatus> ScriptedPlatform::update_status() const {
  if (auto error = scripts_->enter(Op::update_status, {})) return fail(*error);
  return inner_->update_status();
}

PlatformResult<core::SecurityStatus> ScriptedPlatform::security_status() const {
  if (auto error = scripts_->enter(Op::security_status, {})) return fail(*error);
  return inner_->security_status();
}

PlatformResult<std::uint64_t> ScriptedPlatform::uptime_secs() const {
  if (auto error = scripts_->enter(Op::uptime_secs, {})) return fail(*error);
  return inner_->uptime_secs();
}

PlatformResult<core::NetworkStatus> ScriptedPlatform::network_status() const {
  if (auto error = scripts_->enter(Op::network_status, {})) return fail(*error);
  return inner_->network_status();
}

PlatformResult<bool> ScriptedPlatform::ping_address(const core::Ipv4& address) const {
  if (auto error = scripts_->enter(Op::ping_address, base::format_ipv4(address))) {
    return fail(*error);
  }
  return inner_->ping_address(address);
}

PlatformResult<bool> ScriptedPlatform::dns_resolves(const std::string& host,
                                                    bool via_public) const {
  if (auto error = scripts_->enter(Op::dns_resolves, fmt::format("{} {}", host, via_public))) {
    return fail(*error);
  }
  return inner_->dns_resolves(host, via_public);
}

PlatformResult<bool> ScriptedPlatform::tcp_reachable(const std::string& host,
                                                     std::uint16_t port) const {
  if (auto error = scripts_->enter(Op::tcp_reachable, fmt::format("{} {}", host, port))) {
    return fail(*error);
  }
  return inner_->tcp_reachable(host, port);
}

PlatformResult<void> ScriptedPlatform::restart_computer() const {
  if (auto error = scripts_->enter(Op::restart_computer, {})) return fail(*error);
  return inner_->restart_computer();
}

PlatformResult<void> ScriptedPlatform::open_system_page(core::SystemPage page) const {
  if (auto error = scripts_->enter(Op::open_system_page, std::string(base::enum_name(page)))) {
    return fail(*error);
  }
  return inner_->open_system_page(page);
}

PlatformResult<void> ScriptedPlatform::open_website(core::Site site) const {
  if (auto error = scripts_->enter(Op::open_website, std::string(base::enum_name(site)))) {
    return fail(*error);
  }
  return inner_->open_website(site);
}

PlatformResult<core::AreaSize> ScriptedPlatform::area_size(core::CleanArea area) const {
  if (auto error = scripts_->enter(Op::area_size, std::string(base::enum_name(area)))) {
    return fail(*error);
  }
  return inner_->area_size(area);
}

PlatformResult<core::AreaSize> ScriptedPlatform::clean_area(core::CleanArea area) const {
  if (auto error = scripts_->enter(Op::clean_area, std::string(base::enum_name(area)))) {
    return fail(*error);
  }
  return inner_->clean_area(area);
}

PlatformResult<void> ScriptedPlatform::flush_dns() const {
  if (auto error = scripts_->enter(Op::flush_dns, {})) return fail(*error);
  return inner_->flush_dns();
}

PlatformResult<void> ScriptedPlatform::set_proxy_enabled(bool enabled) const {
  if (auto error = scripts_->enter(Op::set_proxy_enabled, fmt::format("{}", enabled))) {
    return fail(*error);
  }
  return inner_->set_proxy_enabled(enabled);
}

PlatformResult<std::vector<core::BrowserProfile>> ScriptedPlatform::browser_profiles() const {
  if (auto error = scripts_->enter(Op::browser_profiles, {})) return fail(*error);
  return inner_->browser_profiles();
}

PlatformResult<std::vector<core::InstalledApp>> ScriptedPlatform::installed_apps() const {
  if (auto error = scripts_->enter(Op::installed_apps, {})) return fail(*error);
  return inner_->installed_apps();
}

PlatformResult<bool> ScriptedPlatform::defender_quick_scan() const {
  if (auto error = scripts_->enter(Op::defender_quick_scan, {})) return fail(*error);
  return inner_->defender_quick_scan();
}

bool ScriptedPlatform::helper_available() const {
  if (scripts_->enter(Op::helper_available, {})) return false;
  return inner_->helper_available();
}

PlatformResult<void> ScriptedPlatform::create_restore_point() const {
  if (auto error = scripts_->enter(Op::create_restore_point, {})) return fail(*error);
  auto result = inner_->create_restore_point();
  return unless_lost(scripts_->lost_reply(Op::create_restore_point), std::move(result));
}

PlatformResult<std::vector<std::string>> ScriptedPlatform::enable_adapters() const {
  if (auto error = scripts_->enter(Op::enable_adapters, {})) return fail(*error);
  auto result = inner_->enable_adapters();
  return unless_lost(scripts_->lost_reply(Op::enable_adapters), std::move(result));
}

PlatformResult<void> ScriptedPlatform::disable_adapters(
    const std::vector<std::string>& names) const {
  if (auto error = scripts_->enter(Op::disable_adapters, list_text(names))) return fail(*error);
  auto result = inner_->disable_adapters(names);
  return unless_lost(scripts_->lost_reply(Op::disable_adapters), std::move(result));
}

PlatformResult<void> ScriptedPlatform::renew_ip() const {
  if (auto error = scripts_->enter(Op::renew_ip, {})) return fail(*error);
  auto result = inner_->renew_ip();
  return unless_lost(scripts_->lost_reply(Op::renew_ip), std::move(result));
}

PlatformResult<std::vector<core::DnsSetting>> ScriptedPlatform::use_public_dns() const {
  if (auto error = scripts_->enter(Op::use_public_dns, {})) return fail(*error);
  auto result = inner_->use_public_dns();
  return unless_lost(scripts_->lost_reply(Op::use_public_dns), std::move(result));
}

PlatformResult<void> ScriptedPlatform::restore_dns(
    const std::vector<core::DnsSetting>& settings) const {
  auto args = base::to_compact_text(protocol::dns_settings_to_json(settings));
  if (auto error = scripts_->enter(Op::restore_dns, std::move(args))) return fail(*error);
  auto result = inner_->restore_dns(settings);
  return unless_lost(scripts_->lost_reply(Op::restore_dns), std::move(result));
}

}  // namespace tovrin::test_support
