#pragma once

// The reports of the full check and the topic checks.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands.hpp"
#include "tovrin/core/finding.hpp"
#include "tovrin/core/probe_runner.hpp"
#include "tovrin/core/startup_view.hpp"

namespace tovrin::shell {

struct ScanReport {
  std::vector<core::Finding> findings;  // severity above info, highest first
  std::vector<std::string> fine;
  bool defender_scan = false;
  bool demo = false;
};

// A view whose area the topic did not probe, or whose probe failed, is empty or absent.
struct TopicReport {
  Topic topic = Topic::all;
  std::vector<core::Finding> findings;
  std::optional<core::Drive> system_drive;
  std::vector<std::pair<core::CleanArea, core::AreaSize>> cleanable;
  // The least the cleanable areas must hold in all to be worth offering to clean.
  std::uint64_t clean_minimum = 0;
  std::vector<core::StartupItem> startup;
  std::optional<std::uint64_t> uptime_days;
  std::optional<core::SecurityStatus> security;
  std::vector<core::BrowserProfile> browsers;
  std::vector<core::InstalledApp> recent_apps;
  std::vector<core::InstalledApp> new_apps;
  bool defender_scan = false;
  std::vector<std::string> fine;
  bool demo = false;
};

ScanReport scan_report(const core::Platform& platform, bool demo,
                       const core::ProbeProgress& progress);
TopicReport topic_report(const core::Platform& platform, Topic topic, bool demo,
                         const core::ProbeProgress& progress);

base::OrderedJson scan_report_to_json(const ScanReport& report);
base::OrderedJson topic_report_to_json(const TopicReport& report);

}  // namespace tovrin::shell
