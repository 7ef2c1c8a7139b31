#include "service_operations.hpp"

#include <algorithm>
#include <utility>

#include "tovrin/base/result.hpp"

namespace tovrin::service {
namespace {

using protocol::Request;

std::optional<std::string> refused() {
  return std::string(kNotOurChange);
}

}  // namespace

Tools& ServiceOperations::tools() {
  if (!std::exchange(begun_, false)) system_.tools.begin_operation();
  return system_.tools;
}

PlatformResult<std::optional<std::string>> ServiceOperations::refusal(const Request& request) {
  system_.tools.begin_operation();
  // One overload per kind: a new kind does not compile until it says whether it is an undo.
  auto refused_or_failed = std::visit(
      [this](const auto& kind) -> PlatformResult<std::optional<std::string>> {
        return refusal_of(kind);
      },
      request.value);
  // The operation runs next, on the same time, only when nothing stopped it.
  begun_ = refused_or_failed && !*refused_or_failed;
  return refused_or_failed;
}

ServiceOperations::Refusal ServiceOperations::refusal_of(
    const Request::SetMachineStartup& request) {
  if (!request.enabled) return std::nullopt;
  TOVRIN_TRY(ours, record_.holds({Change::Kind::startup, request.name, {}}));
  if (*ours) return std::nullopt;
  auto on = system_.startup.enabled(request.name);
  // An entry that is gone is the operation's NotFound to report.
  if (!on && on.error().kind() == PlatformError::Kind::NotFound) return std::nullopt;
  TOVRIN_TRY_VOID(on);
  if (*on) return std::nullopt;
  return refused();
}

ServiceOperations::Refusal ServiceOperations::refusal_of(const Request::DisableAdapters& request) {
  std::vector<AdapterRow> rows;
  for (const auto& name : request.names) {
    TOVRIN_TRY(ours, record_.holds({Change::Kind::adapter, name, {}}));
    if (*ours) continue;
    if (rows.empty()) {
      TOVRIN_TRY(listed, list_adapters(system_.tools));
      rows = std::move(*listed);
    }
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const AdapterRow& each) { return each.name == name; });
    // Missing: the operation says NotFound. Already off: switching it off changes nothing.
    if (row == rows.end() || row->disabled) continue;
    return refused();
  }
  return std::nullopt;
}

ServiceOperations::Refusal ServiceOperations::refusal_of(const Request::RestoreDns& request) {
  std::optional<std::vector<AdapterRow>> rows;
  for (const auto& setting : request.settings) {
    TOVRIN_TRY(ours, record_.holds({Change::Kind::dns, setting.adapter, setting.servers}));
    if (*ours) continue;
    if (!rows) {
      TOVRIN_TRY(listed, list_adapters(system_.tools));
      rows = std::move(*listed);
    }
    bool listed = std::any_of(rows->begin(), rows->end(),
                              [&](const AdapterRow& each) { return each.name == setting.adapter; });
    if (!listed) continue;
    // Servers that are already those asked for change nothing (an undo prepared for a change
    // that never happened).
    TOVRIN_TRY(now, read_dns_servers(system_.tools, setting.adapter));
    if (*now == setting.servers) continue;
    return refused();
  }
  return std::nullopt;
}

PlatformResult<void> ServiceOperations::set_machine_startup(const std::string& name, bool enabled) {
  begun_ = false;
  const Change change{Change::Kind::startup, name, {}};
  if (enabled) {
    TOVRIN_TRY_VOID(system_.startup.set(name, true));
    record_.drop({change});
    return {};
  }
  // An entry that is off already changes nothing, so nothing is recorded: a flood of such
  // requests must not make the record forget real changes.
  TOVRIN_TRY(on, system_.startup.enabled(name));
  if (!*on) return {};
  TOVRIN_TRY_VOID(record_.add({change}));
  if (auto set = system_.startup.set(name, false); !set) {
    record_.drop({change});
    return set;
  }
  return {};
}

PlatformResult<void> ServiceOperations::create_restore_point() {
  begun_ = false;
  return service::create_restore_point(system_.restore_point);
}

PlatformResult<std::vector<std::string>> ServiceOperations::enable_adapters() {
  return service::enable_adapters(tools(), record_);
}

PlatformResult<void> ServiceOperations::disable_adapters(const std::vector<std::string>& names) {
  return service::disable_adapters(tools(), record_, names);
}

PlatformResult<void> ServiceOperations::renew_ip() {
  return service::renew_ip(tools(), system_.network_tables);
}

PlatformResult<std::vector<DnsSetting>> ServiceOperations::use_public_dns() {
  return service::use_public_dns(tools(), record_);
}

PlatformResult<void> ServiceOperations::restore_dns(const std::vector<DnsSetting>& settings) {
  return service::restore_dns(tools(), record_, settings);
}

}  // namespace tovrin::service
