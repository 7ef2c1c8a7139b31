/*
 * Diagnoses network connectivity layer by layer (adapter, connection, address, router, names,
 * internet) against a core::Platform, and collects each step's state in a NetworkReport. Diagnosis
 * runs the checks in order and reports every step to the progress callback as it is decided. The
 * first three steps end the check at their first failure and mark every later step skipped. The
 * last three always run, and the problem is chosen afterwards from which of them failed.
 * network_check_job turns each step into a "network-step" event and the final report into ordered
 * JSON.
 */
#include "network_check.hpp"

#include <string>

#include "commands.hpp"

namespace tovrin::shell {
namespace {

// Unset, loopback and self-assigned (169.254.x.x) addresses carry no traffic beyond the PC.
bool real_address(const std::optional<base::Ipv4>& ip) {
  if (!ip) return false;
  const auto& o = ip->octets;
  if (o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0) return false;
  if (o[0] == 127) return false;
  return !(o[0] == 169 && o[1] == 254);
}

// The adapter in use decides: the first that is up, else the first usable one.
bool adapter_in_use_is_wireless(const std::vector<core::Adapter>& adapters) {
  // A wired adapter that is down and a wireless one that is up gives true; with none up, the first
  // usable adapter decides; with neither, false.
  for (const auto& a : adapters) {
    if (a.up) return !a.wired;
  }
  for (const auto& a : adapters) {
    if (a.usable) return !a.wired;
  }
  return false;
}

// The tests' errors count as "no": the page needs the layer's state, not the reason.
bool resolves_any(const core::Platform& platform, bool via_public) {
  for (auto host : kProbeHosts) {
    if (platform.dns_resolves(std::string(host), via_public).value_or(false)) return true;
  }
  return false;
}

bool connects_any(const core::Platform& platform) {
  // Only the first two probe hosts are tried over TCP to the HTTPS port, so kProbeHosts must hold
  // at least two.
  for (std::size_t i = 0; i < 2; ++i) {
    if (platform.tcp_reachable(std::string(kProbeHosts[i]), kHttpsPort).value_or(false)) {
      return true;
    }
  }
  return false;
}

class Diagnosis {
 public:
  Diagnosis(const core::Platform& platform, const NetworkProgress& progress, bool demo)
      : platform_(platform), progress_(progress) {
    report_.demo = demo;
  }

  NetworkReport run() {
    // A status that cannot be read looks like a PC without adapters.
    auto status = platform_.network_status().value_or(core::NetworkStatus{});
    report_.wifi = adapter_in_use_is_wireless(status.adapters);
    report_.vpn_active = status.vpn;

    // With no adapter at all, the adapter step fails and every later step is skipped.
    if (status.adapters.empty()) return stop(NetStep::adapter, NetworkProblem::no_adapter);
    bool any_usable = false;
    bool any_disabled = false;
    for (const auto& a : status.adapters) {
      any_usable = any_usable || a.usable;
      any_disabled = any_disabled || a.disabled;
    }
    // A disabled adapter names the problem only when none is usable: one disabled and one merely
    // off gives adapter_disabled.
    if (!any_usable) {
      return stop(NetStep::adapter,
                  any_disabled ? NetworkProblem::adapter_disabled : NetworkProblem::adapter_off);
    }
    record(NetStep::adapter, StepState::ok);

    // The first adapter that is up is the one whose address and gateway are checked.
    const core::Adapter* connected = nullptr;
    for (const auto& a : status.adapters) {
      if (a.up) {
        connected = &a;
        break;
      }
    }
    if (!connected) return stop(NetStep::connection, NetworkProblem::not_connected);
    record(NetStep::connection, StepState::ok);

    if (!real_address(connected->ip)) return stop(NetStep::address, NetworkProblem::no_address);
    record(NetStep::address, StepState::ok);

    // A silent router does not stop the check: the names and TCP tests tell more.
    const bool router_ok =
        connected->gateway && platform_.ping_address(*connected->gateway).value_or(false);
    // An adapter without a gateway counts as a failed router step.
    record(NetStep::router, router_ok ? StepState::ok : StepState::failed);

    const bool names_ok = resolves_any(platform_, false);
    record(NetStep::names, names_ok ? StepState::ok : StepState::failed);

    // When names fail, the TCP test is not run and the internet step fails too.
    const bool internet_ok = names_ok && connects_any(platform_);
    record(NetStep::internet, internet_ok ? StepState::ok : StepState::failed);

    // The checks go in order: a failed router comes first; dns_broken applies only when names fail
    // here but resolve through the public path; otherwise the result is proxy if one is set, else
    // no_internet.
    if (internet_ok) {
      report_.problem = std::nullopt;
    } else if (!router_ok) {
      report_.problem = NetworkProblem::router_unreachable;
    } else if (!names_ok && resolves_any(platform_, true)) {
      report_.problem = NetworkProblem::dns_broken;
    } else {
      report_.problem = status.proxy_enabled ? NetworkProblem::proxy : NetworkProblem::no_internet;
    }
    return finish();
  }

 private:
  // Each step goes to the listener as soon as it is decided, and into the report in the same
  // order.
  void record(NetStep step, StepState state) {
    if (progress_) progress_(step, state);
    report_.steps.emplace_back(step, state);
  }

  // The failed step, then every later step as skipped, reported together.
  NetworkReport stop(NetStep failed, NetworkProblem problem) {
    record(failed, StepState::failed);
    // Relies on NetStep's enum order: every step with a greater value than the failed one is
    // skipped.
    for (auto step : base::enum_values<NetStep>()) {
      if (step > failed) record(step, StepState::skipped);
    }
    report_.problem = problem;
    return finish();
  }

  NetworkReport finish() {
    report_.admin_helper = platform_.helper_available();
    // Moves the report out, so each Diagnosis is run once.
    return std::move(report_);
  }

  const core::Platform& platform_;
  const NetworkProgress& progress_;
  NetworkReport report_;
};

}  // namespace

NetworkReport network_job(const core::Platform& platform, const NetworkProgress& progress,
                          bool demo) {
  return Diagnosis(platform, progress, demo).run();
}

base::OrderedJson network_report_to_json(const NetworkReport& report) {
  base::OrderedJson steps = base::OrderedJson::array();
  // Each step becomes a two-element array, the step's name then its state's.
  for (const auto& [step, state] : report.steps) {
    steps.push_back(base::OrderedJson::array({base::enum_name(step), base::enum_name(state)}));
  }
  base::OrderedJson out = base::OrderedJson::object();
  out["steps"] = std::move(steps);
  // A report without a problem writes null.
  out["problem"] = report.problem ? base::OrderedJson(base::enum_name(*report.problem))
                                  : base::OrderedJson(nullptr);
  out["wifi"] = report.wifi;
  out["vpn_active"] = report.vpn_active;
  out["admin_helper"] = report.admin_helper;
  out["demo"] = report.demo;
  return out;
}

CommandResult network_check_job(const core::Platform& platform, bool demo, const Emit& emit) {
  const NetworkProgress progress = [&emit](NetStep step, StepState state) {
    base::OrderedJson payload = base::OrderedJson::object();
    payload["step"] = base::enum_name(step);
    payload["state"] = base::enum_name(state);
    // Without an emit the steps still reach the report.
    if (emit) emit("network-step", std::move(payload));
  };
  return network_report_to_json(network_job(platform, progress, demo));
}

}  // namespace tovrin::shell
