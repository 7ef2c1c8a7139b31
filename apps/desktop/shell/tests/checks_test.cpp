/*
 * Tests the topic checks and the scan against scripted PCs described as JSON. healthy_pc_with and
 * topic_json set up a PC and a parsed report. TopicTable runs each topic on the sample PC and
 * checks its step events, its platform calls, the findings it keeps and which views it leaves
 * empty. The fixed-text tests pin the exact key order of a healthy report and of a scan. ViewTable
 * checks one view value when a healthy PC is edited or some of its calls are scripted to fail.
 */
#include "checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support.hpp"

namespace tovrin::shell {
namespace {

using core::PlatformError;
using namespace testing;

// A PC with nothing wrong but two new programs (an info finding, never reported).
constexpr std::string_view kHealthyPc = R"({
  "drives": [{"letter": "C:", "total_bytes": 500000000000, "free_bytes": 300000000000},
             {"letter": "D:", "total_bytes": 0, "free_bytes": 0, "is_system": true}],
  "physical_disks": [{"name": "SSD", "health": "healthy"}],
  "startup_entries": [{"name": "Realtek Audio"}, {"name": "Mystery Tool", "publisher": "Nobody"}],
  "update_status": {"days": 3},
  "security_status": {"definitions_age_days": null},
  "uptime_secs": 172800,
  "browser_profiles": [{"browser": "edge", "extensions": [{"id": "abc", "name": "Notes"}]}],
  "installed_apps": [{"name": "B", "publisher": "Microsoft Corporation", "days_ago": 5},
                     {"name": "A", "days_ago": 5},
                     {"name": "Old", "publisher": "X", "days_ago": 200},
                     {"name": "Ageless", "publisher": "Y"},
                     {"name": "C", "publisher": "Z", "days_ago": 2}],
  "clean_areas": {"user_temp": {"bytes": 100, "files": 1}, "crash_dumps": {"bytes": 5, "files": 2}}
})";

// Parses the healthy description, lets `edit` change it, then builds the PC from its compact text,
// so each case differs from kHealthyPc only by its edit.
template <class Edit>
std::shared_ptr<ScriptedPc> healthy_pc_with(Edit edit) {
  Json description = from_text(kHealthyPc);
  edit(description);
  return pc_from(base::to_compact_text(description));
}

// The third argument is false here; the fixed-text tests show it is echoed as "demo". Events go to
// `log` when given, otherwise to a local log that is dropped.
Json topic_json(const ScriptedPc& pc, Topic topic, EventLog* log = nullptr) {
  EventLog local;
  auto result = topic_job(pc, topic, false, (log ? log : &local)->emit());
  // Round-trips through the compact text, so tests see exactly what would be sent.
  return from_text(compact(result));
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Keeps ids in report order, since callers compare whole vectors and finding order is part of what
// is checked.
std::vector<std::string> finding_ids(const Json& report) {
  std::vector<std::string> ids;
  for (const auto& f : report["findings"]) ids.push_back(f["id"]);
  return ids;
}

struct TopicCase {
  Topic topic;
  std::vector<std::string> areas;  // sorted: events come in completion order
  std::vector<std::string> calls;  // sorted
  // Unlike the other lists this one is not sorted: it must match the report's own order.
  std::vector<std::string> findings;
  // Compared against every key in kViews, so a key not named here must hold a non-empty value.
  std::vector<std::string> absent_views;  // null or empty
};

// Report keys whose presence or absence each TopicCase pins down.
const std::vector<std::string> kViews{"system_drive", "cleanable", "startup",     "uptime_days",
                                      "security",     "browsers",  "recent_apps", "new_apps"};
// Already in sorted order: one area_size call per cleanable area, then drives and physical_disks.
const std::vector<std::string> kDiskCalls{"area_size browser_cache", "area_size crash_dumps",
                                          "area_size user_temp", "drives", "physical_disks"};

// Appends and re-sorts, so a case can list its extra calls in any order and still match the sorted
// call log.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return sorted(std::move(a));
}

class TopicTable : public ::testing::TestWithParam<TopicCase> {};

// On the sample PC, which has a problem in every topic.
TEST_P(TopicTable, ProbesOnlyItsAreasAndKeepsOnlyItsFindings) {
  const TopicCase& c = GetParam();
  // The no-op edit yields the sample PC unchanged.
  auto pc = sample_pc_with([](Json&) {});
  EventLog log;
  auto report = topic_json(*pc, c.topic, &log);

  std::vector<std::string> areas;
  // Every event must be a "topic-step" whose payload is the name of an area that has finished.
  for (const auto& [name, payload] : log.events()) {
    EXPECT_EQ(name, "topic-step");
    areas.push_back(from_text(payload).get<std::string>());
  }
  EXPECT_EQ(sorted(areas), c.areas);
  // Call texts are sorted because areas run in completion order, so the raw call order can vary.
  EXPECT_EQ(sorted(call_texts(pc->calls())), c.calls);
  EXPECT_EQ(report["topic"], base::enum_name(c.topic));
  EXPECT_EQ(finding_ids(report), c.findings);
  for (const auto& view : kViews) {
    // A view counts as absent when it is null or empty. An empty startup array therefore counts as
    // absent just as a null does.
    const bool absent =
        std::find(c.absent_views.begin(), c.absent_views.end(), view) != c.absent_views.end();
    const auto& value = report[view];
    EXPECT_EQ(value.is_null() || value.empty(), absent) << view << " = " << value.dump();
  }
  EXPECT_EQ(report["defender_scan"], false);  // real-time protection is off
}

// Each case is named after its topic. For example, adware probes only browsers and security, so it
// makes none of the disk calls and leaves system_drive, cleanable, startup and uptime_days empty.
INSTANTIATE_TEST_SUITE_P(
    Topics, TopicTable,
    ::testing::Values(
        TopicCase{Topic::disk,
                  {"disk"},
                  kDiskCalls,
                  {"disk_low"},
                  {"startup", "uptime_days", "security", "browsers", "recent_apps", "new_apps"}},
        TopicCase{Topic::slow,
                  {"disk", "startup", "updates", "uptime"},
                  plus(kDiskCalls,
                       {"startup_entries", "helper_available", "update_status", "uptime_secs"}),
                  {"disk_low", "startup_many", "restart_needed", "updates_old"},
                  {"security", "browsers", "recent_apps", "new_apps"}},
        TopicCase{Topic::adware,
                  {"browsers", "security"},
                  sorted({"security_status", "installed_apps", "browser_profiles"}),
                  {"antivirus_off", "browser_extensions", "search_changed"},
                  {"system_drive", "cleanable", "startup", "uptime_days"}},
        TopicCase{
            Topic::all,
            sorted({"disk", "startup", "updates", "security", "uptime", "browsers"}),
            plus(kDiskCalls, {"startup_entries", "helper_available", "update_status", "uptime_secs",
                              "security_status", "installed_apps", "browser_profiles"}),
            {"antivirus_off", "disk_low", "startup_many", "restart_needed", "updates_old",
             "browser_extensions", "search_changed"},
            {}}),
    [](const auto& test_info) { return std::string(base::enum_name(test_info.param.topic)); });

// Pins the exact byte order of keys: topic, findings, then the views, defender_scan, fine and
// demo.
TEST(TopicCheck, HealthyPcReportInKeyOrder) {
  auto pc = pc_from(kHealthyPc);
  EventLog log;
  auto result = topic_job(*pc, Topic::all, true, log.emit());
  // uptime_days is 172800 / 86400 = 2. browser_cache is missing from the input and appears as 0
  // bytes and 0 files. new_apps drops B (the Microsoft publisher), Old (200 days ago) and Ageless
  // (no days_ago). recent_apps orders C (2 days) before B and A (5 days each), with B before A as
  // in the input.
  EXPECT_EQ(
      compact(result),
      R"({"topic":"all","findings":[],)"
      R"("system_drive":{"letter":"C:","total_bytes":500000000000,"free_bytes":300000000000,"is_system":true},)"
      R"("cleanable":[["user_temp",{"bytes":100,"files":1}],["browser_cache",{"bytes":0,"files":0}],)"
      R"(["crash_dumps",{"bytes":5,"files":2}]],"clean_minimum":100000000,)"
      R"("startup":[{"id":"HKCU:Run:Realtek Audio","name":"Realtek Audio","publisher":null,"enabled":true,)"
      R"("class":"essential","description":{"en":"Sound driver","uk":"Драйвер звуку"},"can_change":false},)"
      R"({"id":"HKCU:Run:Mystery Tool","name":"Mystery Tool","publisher":"Nobody","enabled":true,)"
      R"("class":"unknown","description":null,"can_change":true}],)"
      R"("uptime_days":2,)"
      R"("security":{"defender_enabled":true,"realtime_protection":true,"definitions_age_days":null,"other_antivirus":[]},)"
      R"("browsers":[{"browser":"edge","extensions":[{"id":"abc","name":"Notes","enabled":true,)"
      R"("from_store":true,"all_sites":false,"by_other_program":false}],"search_host":null}],)"
      R"("recent_apps":[{"name":"C","publisher":"Z","days_ago":2},)"
      R"({"name":"B","publisher":"Microsoft Corporation","days_ago":5},{"name":"A","publisher":null,"days_ago":5}],)"
      R"("new_apps":[{"name":"C","publisher":"Z","days_ago":2},{"name":"A","publisher":null,"days_ago":5}],)"
      R"("defender_scan":true,"fine":["disk","startup","updates","security","browsers"],"demo":true})");
}

TEST(Scan, AgreesWithTopicAllAndSendsNoViews) {
  auto pc = sample_pc_with([](Json&) {});
  EventLog log;
  // Parsed back, so the checks below compare values rather than text.
  auto scan = from_text(compact(scan_job(*pc, false, log.emit())));
  auto all = topic_json(*pc, Topic::all);

  std::vector<std::string> areas;
  for (const auto& [name, payload] : log.events()) {
    EXPECT_EQ(name, "scan-step");
    areas.push_back(from_text(payload).get<std::string>());
  }
  // A scan reports progress with "scan-step" and covers the same six areas as Topic::all.
  EXPECT_EQ(sorted(areas),
            sorted({"disk", "startup", "updates", "security", "uptime", "browsers"}));
  // The scan must reach the same verdicts as the all-topic check on the same PC, even though it
  // leaves the views out.
  EXPECT_EQ(scan["findings"], all["findings"]);
  EXPECT_EQ(scan["fine"], all["fine"]);
  EXPECT_EQ(scan["defender_scan"], all["defender_scan"]);
  std::string keys;
  for (const auto& [key, value] : scan.items()) keys += key + " ";
  EXPECT_EQ(keys, "defender_scan demo findings fine ");  // parsed back in byte order
  // Passing a null event sink is accepted. The findings must still come first, and on the sample
  // PC they start with antivirus_off.
  EXPECT_TRUE(compact(scan_job(*pc, true, nullptr))
                  .starts_with(R"({"findings":[{"id":"antivirus_off",)"
                               R"("severity":"security","title_key":)"));
}

TEST(Scan, HealthyPcFindsNothing) {
  auto pc = pc_from(kHealthyPc);
  // Scanning the healthy PC with the flag false gives "demo":false, and with nothing found the
  // whole answer is this fixed text.
  EXPECT_EQ(compact(scan_job(*pc, false, nullptr)),
            R"({"findings":[],"fine":["disk","startup","updates","security","browsers"],)"
            R"("defender_scan":true,"demo":false})");
}

// Problems found in an area count against it whichever topic reports them: the slow check
// probes the disk but does not report a failing disk, and must not call it fine either.
TEST(TopicCheck, AreaWithADroppedFindingIsNotFine) {
  // The disk is failing and user_temp holds 5000000000 bytes, so two disk-area findings appear
  // that the slow topic does not keep.
  auto pc = healthy_pc_with([](Json& d) {
    d["physical_disks"][0]["health"] = "failing";
    d["clean_areas"]["user_temp"]["bytes"] = 5000000000;
  });
  auto slow = topic_json(*pc, Topic::slow);
  EXPECT_TRUE(finding_ids(slow).empty());
  // The slow check probes the disk but neither reports it nor lists it as fine.
  EXPECT_EQ(slow["fine"].dump(), R"(["startup","updates"])");

  auto disk = topic_json(*pc, Topic::disk);
  // The disk topic keeps both findings, so its only area is not fine and its fine list is empty.
  EXPECT_EQ(finding_ids(disk), (std::vector<std::string>{"disk_failing", "junk_files"}));
  EXPECT_EQ(disk["fine"].dump(), "[]");
}

struct ViewCase {
  std::string name;
  // Applied to the JSON before the PC is built; it may be null.
  std::function<void(Json&)> edit;
  // Applied to the built PC to script failures; it may be null.
  std::function<void(ScriptedPc&)> script;
  Topic topic;
  std::string key;
  std::string expected;  // compact JSON
};

class ViewTable : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTable, ViewValue) {
  const ViewCase& c = GetParam();
  // A null edit is replaced by a no-op, so the healthy PC is used as is.
  auto pc = healthy_pc_with(c.edit ? c.edit : [](Json&) {});
  if (c.script) c.script(*pc);
  EventLog log;
  auto report = topic_json(*pc, c.topic, &log);
  // The expected text lists object keys alphabetically, as this dump of the parsed report prints
  // them.
  EXPECT_EQ(report[c.key].dump(), c.expected);
  // Every area reports its end, whether its calls succeeded or not.
  EXPECT_EQ(log.events().size(), topic_areas(c.topic).size());
}

// Each case is named by its `name` field, which must be a valid test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewTable,
    ::testing::Values(
        ViewCase{"UptimeJustUnderADay", [](Json& d) { d["uptime_secs"] = 86399; }, nullptr,
                 Topic::slow, "uptime_days", "0"},
        ViewCase{"SystemDriveOfNoSize",
                 [](Json& d) {
                   // Both E: and F: are flagged as system drives. The expected E: shows that the
                   // first one listed is picked even when its size is zero.
                   d["drives"] = from_text(
                       R"([{"letter":"D:","total_bytes":1,"free_bytes":1,"is_system":false},)"
                       R"({"letter":"E:","total_bytes":0,"free_bytes":0,"is_system":true},)"
                       R"({"letter":"F:","total_bytes":9,"free_bytes":9,"is_system":true}])");
                 },
                 nullptr, Topic::disk, "system_drive",
                 R"({"free_bytes":0,"is_system":true,"letter":"E:","total_bytes":0})"},
        ViewCase{"NoSystemDrive",
                 [](Json& d) {
                   d["drives"][0]["is_system"] = false;
                   // With C: no longer flagged and D: removed, no drive is a system drive, so the
                   // view is null.
                   d["drives"].erase(1);
                 },
                 nullptr, Topic::disk, "system_drive", "null"},
        ViewCase{"DrivesUnreadable", nullptr,
                 [](ScriptedPc& pc) { pc.fail_always(Op::drives, PlatformError::os("x")); },
                 Topic::disk, "system_drive", "null"},
        ViewCase{
            "AreaThatCannotBeMeasuredIsLeftOut", nullptr,
            [](ScriptedPc& pc) {
              // Only the browser_cache measurement fails. That area is left out of cleanable
              // rather than shown as zero, while the other two areas still appear.
              pc.fail_when(Op::area_size, "browser_cache", PlatformError::os("x"));
            },
            Topic::disk, "cleanable",
            R"([["user_temp",{"bytes":100,"files":1}],["crash_dumps",{"bytes":5,"files":2}]])"},
        ViewCase{"OtherAntivirusOffersNoDefenderScan",
                 [](Json& d) { d["security_status"]["other_antivirus"] = {"Guard Plus"}; }, nullptr,
                 Topic::adware, "defender_scan", "false"},
        ViewCase{
            "FailedSecurityProbeOffersNoDefenderScan", nullptr,
            [](ScriptedPc& pc) { pc.fail_always(Op::security_status, PlatformError::os("x")); },
            Topic::adware, "defender_scan", "false"},
        ViewCase{
            "FailedSecurityProbeHasNoSecurityView", nullptr,
            [](ScriptedPc& pc) { pc.fail_always(Op::security_status, PlatformError::os("x")); },
            Topic::adware, "security", "null"},
        ViewCase{
            "FailedStartupProbe", nullptr,
            [](ScriptedPc& pc) { pc.fail_always(Op::startup_entries, PlatformError::os("x")); },
            Topic::slow, "startup", "[]"}),
    [](const auto& test_info) { return test_info.param.name; });

}  // namespace
}  // namespace tovrin::shell
