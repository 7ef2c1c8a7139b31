/*
 * Builds the reports of the full check and of the topic checks, and turns them into JSON for the
 * command jobs. Each report loads the catalog, runs the probes for its topic's areas, evaluates
 * the rules and drops the info findings. The progress callback sends each area that the probe
 * runner reports to the page as an event. scan_job and topic_job chain the building and the
 * serializing in one call. The progress lambdas hold a reference to the caller's Emit, so they are
 * only used inside that call.
 */
#include "checks.hpp"

#include <algorithm>
#include <string_view>

#include "reports_json.hpp"
#include "tovrin/core/catalog.hpp"
#include "tovrin/core/rules.hpp"

namespace tovrin::shell {
namespace {

using base::OrderedJson;
using core::Finding;
using core::ProbeArea;
using core::Severity;

// Used to turn uptime seconds into whole days, rounded down: 200000 s gives 2 days.
constexpr std::uint64_t kSecsPerDay = 86400;

// The probe runner takes its areas as a list.
std::vector<ProbeArea> areas_of(Topic topic) {
  const auto areas = core::topic_areas(topic);
  return {areas.begin(), areas.end()};
}

// Info findings (new programs) are sent as the new_apps view, never as problems.
std::vector<Finding> above_info(std::vector<Finding> findings) {
  // Removal keeps the rest in the order evaluate_rules gave them.
  std::erase_if(findings, [](const Finding& f) { return f.severity == Severity::info; });
  return findings;
}

// A quick scan is offered only where Defender is the one guard and it is fully on.
bool defender_scan_offered(const core::ProbeResults& probes) {
  // All four must hold. A failed security probe, Defender off, real-time protection off, or any
  // other antivirus listed means no offer.
  return probes.security && probes.security->defender_enabled &&
         probes.security->realtime_protection && probes.security->other_antivirus.empty();
}

// Maps each item through `write` into an array in the same order. Because the array is made up
// front, an empty list gives [] rather than null.
template <class T, class Write>
OrderedJson list_json(const std::vector<T>& items, Write write) {
  OrderedJson out = OrderedJson::array();
  for (const auto& item : items) out.push_back(write(item));
  return out;
}

OrderedJson findings_json(const std::vector<Finding>& findings) {
  return list_json(findings, core::finding_to_json);
}

OrderedJson strings_json(const std::vector<std::string>& texts) {
  return list_json(texts, [](const std::string& s) { return OrderedJson(s); });
}

// One event to every page, its payload the area's name.
void emit_area_event(const Emit& emit, std::string_view event, ProbeArea area) {
  // An empty Emit is skipped, so a job can run with no listener.
  if (emit) emit(event, OrderedJson(base::enum_name(area)));
}

core::ProbeProgress scan_progress(const Emit& emit) {
  // The lambda keeps only a reference to `emit`, so this callback must not be used after the
  // caller's Emit is gone.
  return [&emit](ProbeArea area) { emit_area_event(emit, "scan-step", area); };
}

core::ProbeProgress topic_progress(const Emit& emit) {
  return [&emit](ProbeArea area) { emit_area_event(emit, "topic-step", area); };
}

}  // namespace

ScanReport scan_report(const core::Platform& platform, bool demo,
                       const core::ProbeProgress& progress) {
  const auto catalog = core::load_catalog();
  const auto probes = core::run_probes(platform, areas_of(Topic::all), progress);
  ScanReport report;
  // Here `fine` is worked out from the same above-info findings the report sends.
  report.findings = above_info(core::evaluate_rules(probes, catalog));
  report.fine = core::fine_topics(probes, report.findings);
  report.defender_scan = defender_scan_offered(probes);
  report.demo = demo;
  return report;
}

TopicReport topic_report(const core::Platform& platform, Topic topic, bool demo,
                         const core::ProbeProgress& progress) {
  const auto catalog = core::load_catalog();
  const auto probes = core::run_probes(platform, areas_of(topic), progress);
  const auto found = above_info(core::evaluate_rules(probes, catalog));

  TopicReport report;
  report.topic = topic;
  // Only the findings this topic keeps are sent. The unfiltered `found` list still feeds
  // fine_topics below.
  std::copy_if(found.begin(), found.end(), std::back_inserter(report.findings),
               [topic](const Finding& f) { return core::topic_keeps(topic, f.id); });
  // An area with a problem is not healthy, whichever topic the problem belongs to: the slow
  // check probes the disk, and a failing disk must not be called fine there.
  report.fine = core::fine_topics(probes, found);

  // Only the first drive marked as the system drive is taken. With none, or with no drive probe,
  // system_drive stays absent.
  if (probes.drives) {
    auto system = std::find_if(probes.drives->begin(), probes.drives->end(),
                               [](const core::Drive& d) { return d.is_system; });
    if (system != probes.drives->end()) report.system_drive = *system;
  }
  if (probes.cleanable) report.cleanable = *probes.cleanable;
  report.clean_minimum = core::kLowDiskCleanMinimum;
  report.startup = core::startup_items(probes, catalog);
  // Integer division rounds down: 86399 s of uptime gives 0 days.
  if (probes.uptime_secs) report.uptime_days = *probes.uptime_secs / kSecsPerDay;
  report.security = probes.security;
  if (probes.browsers) report.browsers = *probes.browsers;
  report.recent_apps = core::select_recent_apps(probes);
  // Sorting by days_ago puts the newest installs first. The sort is stable, so apps installed on
  // the same day keep the order select_recent_apps gave them.
  std::stable_sort(report.recent_apps.begin(), report.recent_apps.end(),
                   [](const core::InstalledApp& a, const core::InstalledApp& b) {
                     return a.days_ago < b.days_ago;
                   });
  report.new_apps = core::select_new_apps(probes);
  report.defender_scan = defender_scan_offered(probes);
  report.demo = demo;
  return report;
}

OrderedJson scan_report_to_json(const ScanReport& report) {
  OrderedJson out = OrderedJson::object();
  out["findings"] = findings_json(report.findings);
  out["fine"] = strings_json(report.fine);
  out["defender_scan"] = report.defender_scan;
  out["demo"] = report.demo;
  return out;
}

OrderedJson topic_report_to_json(const TopicReport& report) {
  OrderedJson out = OrderedJson::object();
  out["topic"] = base::enum_name(report.topic);
  out["findings"] = findings_json(report.findings);
  // Absent values are written as null rather than left out, so the page always finds every key.
  out["system_drive"] =
      report.system_drive ? drive_to_json(*report.system_drive) : OrderedJson(nullptr);
  // Each cleanable entry is an area paired with its measured size.
  out["cleanable"] = list_json(report.cleanable, [](const auto& measured) {
    return cleanable_to_json(measured.first, measured.second);
  });
  out["clean_minimum"] = report.clean_minimum;
  out["startup"] = list_json(report.startup, core::startup_item_to_json);
  out["uptime_days"] = report.uptime_days ? OrderedJson(*report.uptime_days) : OrderedJson(nullptr);
  out["security"] = report.security ? security_to_json(*report.security) : OrderedJson(nullptr);
  out["browsers"] = list_json(report.browsers, browser_profile_to_json);
  out["recent_apps"] = list_json(report.recent_apps, installed_app_to_json);
  out["new_apps"] = list_json(report.new_apps, installed_app_to_json);
  out["defender_scan"] = report.defender_scan;
  out["fine"] = strings_json(report.fine);
  out["demo"] = report.demo;
  return out;
}

CommandResult scan_job(const core::Platform& platform, bool demo, const Emit& emit) {
  return scan_report_to_json(scan_report(platform, demo, scan_progress(emit)));
}

CommandResult topic_job(const core::Platform& platform, Topic topic, bool demo, const Emit& emit) {
  return topic_report_to_json(topic_report(platform, topic, demo, topic_progress(emit)));
}

}  // namespace tovrin::shell
