#pragma once

// The internet diagnosis: six steps from the adapter out to the internet, each a test of one
// layer, and the problem they point to.

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/core/platform.hpp"

namespace tovrin::shell {

// In the order of testing, of the events and of the report.
enum class NetStep { adapter, connection, address, router, names, internet };
enum class StepState { ok, failed, skipped };
enum class NetworkProblem {
  no_adapter,
  adapter_off,
  adapter_disabled,
  not_connected,
  no_address,
  router_unreachable,
  dns_broken,
  proxy,
  no_internet,
};

struct NetworkReport {
  std::vector<std::pair<NetStep, StepState>> steps;  // all six, in step order
  std::optional<NetworkProblem> problem;             // none when the internet is reachable
  bool wifi = false;
  bool vpn_active = false;
  bool admin_helper = false;
  bool demo = false;
};

// Well-known public web hosts: all three serve the name tests, the first two the TCP test.
inline constexpr std::array<std::string_view, 3> kProbeHosts{"www.microsoft.com", "www.google.com",
                                                             "www.cloudflare.com"};
inline constexpr std::uint16_t kHttpsPort = 443;

// Told of each step as soon as its state is known, in step order.
using NetworkProgress = std::function<void(NetStep, StepState)>;

// Never fails: a failed status query is a PC without adapters, a failed test a false answer.
NetworkReport network_job(const core::Platform& platform, const NetworkProgress& progress,
                          bool demo);

// {"steps": [[step, state], ...], "problem", "wifi", "vpn_active", "admin_helper", "demo"}.
base::OrderedJson network_report_to_json(const NetworkReport& report);

}  // namespace tovrin::shell

namespace tovrin::base {
template <>
struct EnumNames<shell::NetStep> {
  static constexpr std::array<std::string_view, 6> names{"adapter", "connection", "address",
                                                         "router",  "names",      "internet"};
};
template <>
struct EnumNames<shell::StepState> {
  static constexpr std::array<std::string_view, 3> names{"ok", "failed", "skipped"};
};
template <>
struct EnumNames<shell::NetworkProblem> {
  static constexpr std::array<std::string_view, 9> names{
      "no_adapter",    "adapter_off", "adapter_disabled",
      "not_connected", "no_address",  "router_unreachable",
      "dns_broken",    "proxy",       "no_internet"};
};
}  // namespace tovrin::base
