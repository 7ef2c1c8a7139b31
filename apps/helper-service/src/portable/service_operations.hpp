#pragma once

#include "adapters.hpp"
#include "change_record.hpp"
#include "dns.hpp"
#include "machine_startup.hpp"
#include "operations.hpp"
#include "renewal.hpp"
#include "restore_point.hpp"
#include "tools.hpp"

namespace tovrin::service {

// What the operations reach of the PC.
struct ServiceSystem {
  Tools tools;
  MachineStartup& startup;
  RestorePointApi restore_point;
  NetworkTablesFn network_tables;
  ChangeStore& changes;
};

// The text of a refused undo.
inline constexpr std::string_view kNotOurChange = "not a change made by Tovrin";

// The service's operations. An undo is run only for what the record says this service changed,
// or where it would change nothing: restore_dns for the settings use_public_dns replaced,
// disable_adapters for adapters enable_adapters switched on, set_machine_startup enabling an
// entry it switched off. Anything else is refused, so no caller can use the service to set
// values of its own.
class ServiceOperations : public Operations {
 public:
  explicit ServiceOperations(ServiceSystem system)
      : system_(std::move(system)), record_(system_.changes) {}

  PlatformResult<std::optional<std::string>> refusal(const protocol::Request& request) override;
  PlatformResult<void> set_machine_startup(const std::string& name, bool enabled) override;
  PlatformResult<void> create_restore_point() override;
  PlatformResult<std::vector<std::string>> enable_adapters() override;
  PlatformResult<void> disable_adapters(const std::vector<std::string>& names) override;
  PlatformResult<void> renew_ip() override;
  PlatformResult<std::vector<DnsSetting>> use_public_dns() override;
  PlatformResult<void> restore_dns(const std::vector<DnsSetting>& settings) override;

 private:
  // The undos are checked against the record; the other kinds change nothing that was not asked
  // for, and are never refused.
  using Refusal = PlatformResult<std::optional<std::string>>;
  [[nodiscard]] Refusal refusal_of(const protocol::Request::SetMachineStartup& request);
  [[nodiscard]] Refusal refusal_of(const protocol::Request::DisableAdapters& request);
  [[nodiscard]] Refusal refusal_of(const protocol::Request::RestoreDns& request);
  Refusal refusal_of(const protocol::Request::Ping&) { return std::nullopt; }
  Refusal refusal_of(const protocol::Request::CreateRestorePoint&) { return std::nullopt; }
  Refusal refusal_of(const protocol::Request::EnableAdapters&) { return std::nullopt; }
  Refusal refusal_of(const protocol::Request::RenewIp&) { return std::nullopt; }
  Refusal refusal_of(const protocol::Request::UsePublicDns&) { return std::nullopt; }
  // Starts the operation's time, unless its refusal check already did.
  Tools& tools();

  ServiceSystem system_;
  ChangeRecord record_;
  bool begun_ = false;
};

}  // namespace tovrin::service
