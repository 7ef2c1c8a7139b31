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
#define TOVRIN_NET_STEP_LIST(X) X(adapter) X(connection) X(address) X(router) X(names) X(internet)
enum class NetStep { TOVRIN_NET_STEP_LIST(TOVRIN_ENUM_VALUE) };
#define TOVRIN_STEP_STATE_LIST(X) X(ok) X(failed) X(skipped)
enum class StepState { TOVRIN_STEP_STATE_LIST(TOVRIN_ENUM_VALUE) };
#define TOVRIN_NETWORK_PROBLEM_LIST(X) \
  X(no_adapter)                        \
  X(adapter_off)                       \
  X(adapter_disabled)                  \
  X(not_connected)                     \
  X(no_address)                        \
  X(router_unreachable)                \
  X(dns_broken)                        \
  X(proxy)                             \
  X(no_internet)
enum class NetworkProblem { TOVRIN_NETWORK_PROBLEM_LIST(TOVRIN_ENUM_VALUE) };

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
TOVRIN_ENUM_NAMES(shell::NetStep, TOVRIN_NET_STEP_LIST)
TOVRIN_ENUM_NAMES(shell::StepState, TOVRIN_STEP_STATE_LIST)
TOVRIN_ENUM_NAMES(shell::NetworkProblem, TOVRIN_NETWORK_PROBLEM_LIST)
}  // namespace tovrin::base
