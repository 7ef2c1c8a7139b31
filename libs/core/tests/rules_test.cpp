/*
 * Table-driven tests of evaluate_rules and its helpers. Each test fills only some parts of
 * ProbeResults, evaluates them against the bundled catalog, and uses expect_only to require either
 * no finding or exactly one, compared field by field. Helpers build clean-area lists and startup
 * entries. Later tests check ordering across rules, the JSON form of a finding, fine_topics, and a
 * full run of probes and rules on the simulated sample PC.
 */
#include "tovrin/core/rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "loaded_catalog.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/simulated/simulated_platform.hpp"

namespace tovrin::core {
namespace {

using base::Json;

// Wire names of the findings' ids in result order, so a whole ordering can be compared at once.
std::vector<std::string> ids(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) out.emplace_back(base::enum_name(f.id));
  return out;
}

// The three clean areas in the order the disk probe produces them. The first AreaSize field is the
// byte count that rules sum, and the second is always 1; e.g. areas(5, 0, 7) sums to 12 bytes.
std::vector<std::pair<CleanArea, AreaSize>> areas(std::uint64_t temp, std::uint64_t cache,
                                                  std::uint64_t dumps) {
  return {{CleanArea::user_temp, {temp, 1}},
          {CleanArea::browser_cache, {cache, 1}},
          {CleanArea::crash_dumps, {dumps, 1}}};
}

// Builds an entry whose id is the registry-style prefix plus the name. For example,
// startup("Steam") gives id "HKCU:Run:Steam", user-level and enabled, and machine = true gives
// "HKLM:Run:Steam".
StartupEntry startup(std::string name, bool machine = false, bool enabled = true) {
  return StartupEntry{(machine ? "HKLM:Run:" : "HKCU:Run:") + name, name, std::nullopt, machine,
                      enabled};
}

// An expected finding: id, severity, args, and the recipe with its params (or none).
struct Expect {
  std::string id;
  Severity severity;
  Json args;
  // nullopt means the finding must carry no recipe.
  std::optional<std::string> recipe_id;
  Json params = Json::object();
};

// Requires either an empty list or exactly one finding that matches expected. The label names the
// failing case, since the tests loop over tables.
void expect_only(const std::vector<Finding>& findings, const std::optional<Expect>& expected,
                 const std::string& label) {
  if (!expected) {
    // front() is only read when the check fails, which means the list is non-empty.
    EXPECT_TRUE(findings.empty()) << label << ": got " << base::enum_name(findings.front().id);
    return;
  }
  // ASSERT returns from this helper, so the field checks below never run on an empty list.
  ASSERT_EQ(findings.size(), 1u) << label;
  const Finding& f = findings.front();
  EXPECT_EQ(base::enum_name(f.id), expected->id) << label;
  EXPECT_EQ(f.severity, expected->severity) << label;
  // Title and body keys come from the id, e.g. "finding.disk_low.title" and
  // "finding.disk_low.body".
  EXPECT_EQ(f.title_key, "finding." + expected->id + ".title") << label;
  EXPECT_EQ(f.body_key, "finding." + expected->id + ".body") << label;
  EXPECT_EQ(f.args, expected->args) << label << ": " << f.args.dump();
  EXPECT_EQ(f.recipe_id, expected->recipe_id) << label;
  EXPECT_EQ(f.params, expected->params) << label << ": " << f.params.dump();
}

// The drive counts as low when its free space is under 10 % of its size or under 10 GB. 10 GB free
// of 100 GB is not low, but 50 GB free of 540 GB (9.3 %) is. Below 2 GB free the severity is
// urgent instead of slows_pc. free_gb is rounded down, so 10 GB minus one byte shows 9. With a
// drive that is not low, junk_files needs at least 1 GB cleanable. With a low drive, 100 MB is
// enough to attach the recipe.
TEST(Rules, SystemDrive) {
  // Decimal gigabyte, matching free_gb: 2 GB minus one byte reports 1.
  constexpr std::uint64_t G = 1'000'000'000;
  // Expected for the first case: G-2 + 1 + 1 bytes sum to exactly G, and every area has bytes, so
  // all three are listed.
  const Json junk_params = {{"areas", {"user_temp", "browser_cache", "crash_dumps"}}, {"bytes", G}};
  struct Case {
    const char* name;
    std::vector<Drive> drives;
    std::optional<std::vector<std::pair<CleanArea, AreaSize>>> cleanable;
    std::optional<Expect> expected;
  } cases[] = {
      {"roomy at both thresholds",
       {{"C:", 100 * G, 10 * G, true}},
       areas(G - 2, 1, 1),
       Expect{"junk_files",
              Severity::suggestion,
              {{"clean_bytes", G}},
              "free_disk_space",
              junk_params}},
      {"roomy, too little junk", {{"C:", 100 * G, 10 * G, true}}, areas(G - 3, 1, 1), std::nullopt},
      {"roomy, nothing measured", {{"C:", 100 * G, 50 * G, true}}, std::nullopt, std::nullopt},
      {"9 % but 50 GB free",
       {{"C:", 540 * G, 50 * G, true}},
       std::nullopt,
       Expect{"disk_low", Severity::slows_pc, {{"drive", "C"}, {"free_gb", 50}}, std::nullopt}},
      {"just under 10 %",
       {{"C:", 100 * G + 1, 10 * G, true}},
       std::nullopt,
       Expect{"disk_low", Severity::slows_pc, {{"drive", "C"}, {"free_gb", 10}}, std::nullopt}},
      {"one byte under 10 GB",
       {{"C:", 20 * G, 10 * G - 1, true}},
       std::nullopt,
       Expect{"disk_low", Severity::slows_pc, {{"drive", "C"}, {"free_gb", 9}}, std::nullopt}},
      {"exactly 2 GB",
       {{"C:", 20 * G, 2 * G, true}},
       std::nullopt,
       Expect{"disk_low", Severity::slows_pc, {{"drive", "C"}, {"free_gb", 2}}, std::nullopt}},
      {"one byte under 2 GB",
       {{"C:", 20 * G, 2 * G - 1, true}},
       std::nullopt,
       Expect{"disk_low", Severity::urgent, {{"drive", "C"}, {"free_gb", 1}}, std::nullopt}},
      {"low, cleanable one byte short",
       {{"C:", 20 * G, G, true}},
       areas(99'999'999, 0, 0),
       Expect{"disk_low", Severity::urgent, {{"drive", "C"}, {"free_gb", 1}}, std::nullopt}},
      {"low, cleanable at the threshold",
       {{"C:", 20 * G, G, true}},
       areas(0, 100'000'000, 0),
       Expect{"disk_low",
              Severity::urgent,
              {{"clean_bytes", 100'000'000}, {"drive", "C"}, {"free_gb", 1}},
              "free_disk_space",
              {{"areas", {"browser_cache"}}, {"bytes", 100'000'000}}}},
      {"every trailing colon goes",
       {{"D::", 20 * G, G, true}},
       std::nullopt,
       Expect{"disk_low", Severity::urgent, {{"drive", "D"}, {"free_gb", 1}}, std::nullopt}},
      {"no system drive", {{"C:", 20 * G, 0, false}}, std::nullopt, std::nullopt},
      {"system drive of size 0", {{"C:", 0, 0, true}}, std::nullopt, std::nullopt},
      {"first usable system drive counts",
       {{"C:", 0, 0, true}, {"D:", 20 * G, G, false}, {"E:", 20 * G, 3 * G, true}},
       std::nullopt,
       Expect{"disk_low", Severity::slows_pc, {{"drive", "E"}, {"free_gb", 3}}, std::nullopt}},
      {"huge volume does not wrap",
       {{"C:", 18'000'000'000'000'000'000u, 1'800'000'000'000'000'000u, true}},
       std::nullopt,
       std::nullopt},
  };
  // Only drives and cleanable are set, so no other rule can add a finding.
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.drives = c.drives;
    probes.cleanable = c.cleanable;
    expect_only(evaluate_rules(probes, loaded_catalog()), c.expected, c.name);
  }
  // With no parts measured, no rule fires.
  EXPECT_TRUE(evaluate_rules(ProbeResults{}, loaded_catalog()).empty());
}

// The recipe is attached only if the areas that hold bytes sum to at least minimum. 5 + 7 = 12
// passes at 12 and is refused at 13. Zero-byte areas are left out of params. Nothing to clean is
// refused even at minimum 0.
TEST(Rules, AttachCleanRecipe) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::pair<CleanArea, AreaSize>>> cleanable;
    std::uint64_t minimum;
    Json params;  // null: refused
  } cases[] = {
      {"areas with bytes only",
       areas(5, 0, 7),
       12,
       {{"areas", {"user_temp", "crash_dumps"}}, {"bytes", 12}}},
      {"one byte short", areas(5, 0, 7), 13, nullptr},
      {"all empty", areas(0, 0, 0), 1, nullptr},
      {"nothing measured", std::vector<std::pair<CleanArea, AreaSize>>{}, 0, nullptr},
      {"disk area not run", std::nullopt, 0, nullptr},
      {"one area failed to measure",
       std::vector<std::pair<CleanArea, AreaSize>>{{CleanArea::crash_dumps, {9, 1}}},
       9,
       {{"areas", {"crash_dumps"}}, {"bytes", 9}}},
  };
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.cleanable = c.cleanable;
    Finding finding = Finding::make(FindingId::junk_files, Severity::suggestion);
    const Finding before = finding;
    // Works on a copy of a bare finding, so any change made by the helper is visible against
    // before.
    const bool attached = attach_clean_recipe(finding, probes, c.minimum);
    EXPECT_EQ(attached, !c.params.is_null()) << c.name;
    if (attached) {
      EXPECT_EQ(finding.recipe_id, "free_disk_space") << c.name;
      EXPECT_EQ(finding.params, c.params) << c.name;
      // The helper leaves args alone, so the clean_bytes in the disk findings' args is not added
      // here.
      EXPECT_EQ(finding.args, Json::object()) << c.name;
    } else {
      // A refusal must leave the finding exactly as it was, with no partial recipe or params.
      EXPECT_EQ(finding, before) << c.name;
    }
  }
}

// Every failing disk is named in input order, including one with an empty name. Unknown health is
// not treated as failing.
TEST(Rules, FailingDisks) {
  ProbeResults probes;
  probes.physical_disks = std::vector<PhysicalDisk>{{"Disk A", DiskHealth::failing},
                                                    {"Disk B", DiskHealth::healthy},
                                                    {"Disk C", DiskHealth::unknown},
                                                    {"", DiskHealth::failing}};
  expect_only(evaluate_rules(probes, loaded_catalog()),
              Expect{"disk_failing", Severity::urgent, {{"disks", {"Disk A", ""}}}, std::nullopt},
              "two failing");
  probes.physical_disks =
      std::vector<PhysicalDisk>{{"Disk B", DiskHealth::healthy}, {"Disk C", DiskHealth::unknown}};
  // With no failing disk there is no finding.
  EXPECT_TRUE(evaluate_rules(probes, loaded_catalog()).empty());
}

// More than five enabled startup entries that are not essential give startup_many. Entries the
// catalog does not know are counted but never selected. A machine-wide entry is selected only when
// the helper is available and its name is accepted. Items follow input order, up to twenty. With
// no selectable entry the finding has no recipe, e.g. six unknown entries give count 6, selected
// 0.
TEST(Rules, ManyStartupPrograms) {
  const std::vector<StartupEntry> five_candidates{
      startup("Steam"), startup("Discord"), startup("Spotify"), startup("Zoom"), startup("Skype")};
  auto plus = [](std::vector<StartupEntry> list, std::vector<StartupEntry> more) {
    list.insert(list.end(), more.begin(), more.end());
    return list;
  };
  // Params form the recipe expects: the ids of the selected entries under "items".
  auto items = [](std::vector<std::string> ids) { return Json{{"items", ids}}; };
  std::vector<StartupEntry> six_unknown;
  for (int i = 1; i <= 6; ++i) six_unknown.push_back(startup("Tool " + std::to_string(i)));
  std::vector<StartupEntry> twenty_five;
  std::vector<std::string> first_twenty;
  // Twenty-five entries where only the first twenty ids are expected to be offered.
  for (int i = 1; i <= 25; ++i) {
    twenty_five.push_back(startup("Steam " + std::to_string(i)));
    if (i <= 20) first_twenty.push_back(twenty_five.back().id);
  }
  // Ids the recipe refuses: a tab, 301 characters, none; 300 two-byte characters is fine.
  std::string ch300;
  // 300 copies of a two-byte UTF-8 character, used to build an id whose length in characters is
  // 300 but whose length in bytes is larger.
  for (int i = 0; i < 300; ++i) ch300 += "ж";
  // The Spotify id is a 16-character prefix plus 285 x's, 301 characters. The Zoom id is a
  // 13-character prefix plus 287 two-byte characters, 300 characters. The Discord id ends in a
  // two-byte character. The case using these entries shows the Zoom id and Skype offered, while
  // all six entries are still counted.
  const std::vector<StartupEntry> odd_ids{
      {"HKCU:Run:Steam\tBeta", "Steam\tBeta", std::nullopt, false, true},
      {"HKCU:Run:Spotify" + std::string(301 - 16, 'x'), "Spotify", std::nullopt, false, true},
      {"HKCU:Run:Zoom" + ch300.substr(0, 2 * (300 - 13)), "Zoom", std::nullopt, false, true},
      {"HKCU:Run:Discord\xc2\x85", "Discord", std::nullopt, false, true},
  };

  struct Case {
    const char* name;
    std::vector<StartupEntry> startup;
    bool helper;
    std::optional<Expect> expected;
  } cases[] = {
      {"five candidates", five_candidates, true, std::nullopt},
      {"five plus one disabled", plus(five_candidates, {startup("Teams", false, false)}), true,
       std::nullopt},
      {"five plus one essential", plus(five_candidates, {startup("OneDrive")}), true, std::nullopt},
      {"six unknown", six_unknown, true,
       Expect{"startup_many", Severity::slows_pc, {{"count", 6}, {"selected", 0}}, std::nullopt}},
      {"six with a machine-wide one, helper answers",
       plus(five_candidates, {startup("iTunesHelper", true)}), true,
       Expect{"startup_many",
              Severity::slows_pc,
              {{"count", 6}, {"selected", 6}},
              "disable_startup_items",
              items({"HKCU:Run:Steam", "HKCU:Run:Discord", "HKCU:Run:Spotify", "HKCU:Run:Zoom",
                     "HKCU:Run:Skype", "HKLM:Run:iTunesHelper"})}},
      {"six with a machine-wide one, no helper",
       plus({startup("iTunesHelper", true)}, five_candidates), false,
       Expect{"startup_many",
              Severity::slows_pc,
              {{"count", 6}, {"selected", 5}},
              "disable_startup_items",
              items({"HKCU:Run:Steam", "HKCU:Run:Discord", "HKCU:Run:Spotify", "HKCU:Run:Zoom",
                     "HKCU:Run:Skype"})}},
      {"a machine-wide one whose name the service refuses is counted, not selected",
       plus(five_candidates, {startup("iTunes/Helper", true)}), true,
       Expect{"startup_many",
              Severity::slows_pc,
              {{"count", 6}, {"selected", 5}},
              "disable_startup_items",
              items({"HKCU:Run:Steam", "HKCU:Run:Discord", "HKCU:Run:Spotify", "HKCU:Run:Zoom",
                     "HKCU:Run:Skype"})}},
      {"unknown counted, never selected", plus(six_unknown, {startup("Steam")}), false,
       Expect{"startup_many",
              Severity::slows_pc,
              {{"count", 7}, {"selected", 1}},
              "disable_startup_items",
              items({"HKCU:Run:Steam"})}},
      {"at most twenty offered", twenty_five, false,
       Expect{"startup_many",
              Severity::slows_pc,
              {{"count", 25}, {"selected", 20}},
              "disable_startup_items",
              items(first_twenty)}},
      {"ids the recipe refuses are not offered", plus(odd_ids, {startup("Skype"), startup("Tool")}),
       false,
       Expect{"startup_many",
              Severity::slows_pc,
              {{"count", 6}, {"selected", 2}},
              "disable_startup_items",
              items({odd_ids[2].id, "HKCU:Run:Skype"})}},
  };
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.startup = c.startup;
    probes.helper_available = c.helper;
    expect_only(evaluate_rules(probes, loaded_catalog()), c.expected, c.name);
  }
  // A present but empty startup list gives no finding.
  ProbeResults empty;
  empty.startup = std::vector<StartupEntry>{};
  EXPECT_TRUE(evaluate_rules(empty, loaded_catalog()).empty());
}

// Uptime of more than 604,800 seconds (one week) gives restart_needed. 604,801 seconds shows 7
// days, rounded down. A pending reboot triggers the finding on its own, with uptime_days null when
// uptime is unknown and 0 on a fresh start.
TEST(Rules, Restart) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> uptime;
    std::optional<UpdateStatus> updates;
    std::optional<Expect> expected;
  } cases[] = {
      {"exactly a week", 604'800, UpdateStatus{std::nullopt, false}, std::nullopt},
      {"one second more", 604'801, std::nullopt,
       Expect{"restart_needed",
              Severity::suggestion,
              {{"update_waiting", false}, {"uptime_days", 7}},
              std::nullopt}},
      {"reboot pending, uptime unknown", std::nullopt, UpdateStatus{std::nullopt, true},
       Expect{"restart_needed",
              Severity::suggestion,
              {{"update_waiting", true}, {"uptime_days", nullptr}},
              std::nullopt}},
      {"reboot pending, fresh start", 0, UpdateStatus{std::nullopt, true},
       Expect{"restart_needed",
              Severity::suggestion,
              {{"update_waiting", true}, {"uptime_days", 0}},
              std::nullopt}},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.uptime_secs = c.uptime;
    probes.updates = c.updates;
    expect_only(evaluate_rules(probes, loaded_catalog()), c.expected, c.name);
  }
}

// Updates older than 30 days are a suggestion and older than 90 days a security finding. Unknown
// age gives nothing.
TEST(Rules, OldUpdates) {
  struct Case {
    std::optional<std::uint32_t> days;
    std::optional<Severity> severity;
  } cases[] = {
      {std::nullopt, std::nullopt}, {30, std::nullopt},       {31, Severity::suggestion},
      {90, Severity::suggestion},   {91, Severity::security},
  };
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.updates = UpdateStatus{c.days, false};
    std::optional<Expect> expected;
    // The {} for recipe_id leaves it empty, so no recipe is expected.
    if (c.severity) expected = Expect{"updates_old", *c.severity, {{"days", *c.days}}, {}};
    expect_only(evaluate_rules(probes, loaded_catalog()), expected,
                "days " + (c.days ? std::to_string(*c.days) : std::string("unknown")));
  }
}

// Real-time protection off or the first flag off gives antivirus_off. Definitions older than 3
// days give antivirus_outdated, and unknown age gives nothing. When another antivirus is listed,
// neither rule fires, even with 40-day-old definitions.
TEST(Rules, Protection) {
  struct Case {
    const char* name;
    SecurityStatus status;
    std::optional<Expect> expected;
  } cases[] = {
      {"real-time protection off",
       {true, false, 0, {}},
       Expect{"antivirus_off", Severity::security, Json::object(), std::nullopt}},
      {"defender off",
       {false, true, std::nullopt, {}},
       Expect{"antivirus_off", Severity::security, Json::object(), std::nullopt}},
      {"definitions 3 days old", {true, true, 3, {}}, std::nullopt},
      {"definitions 4 days old",
       {true, true, 4, {}},
       Expect{"antivirus_outdated", Severity::suggestion, {{"days", 4}}, std::nullopt}},
      {"definitions age unknown", {true, true, std::nullopt, {}}, std::nullopt},
      {"another antivirus, protection off", {false, false, 40, {"Other AV"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.security = c.status;
    expect_only(evaluate_rules(probes, loaded_catalog()), c.expected, c.name);
  }
}

// Only extensions that are enabled, not from the store and allowed on all sites qualify. browser
// is the browser of the first qualifying one, and names lists at most three. In the first case the
// two Chrome copies count as 2 and the Edge copy is not counted. In the second, four Edge
// extensions and one Chrome extension count 5.
TEST(Rules, BrowserExtensions) {
  // Defaults give a qualifying extension: enabled, not from the store, on all sites.
  auto ext = [](std::string name, bool enabled = true, bool from_store = false,
                bool all_sites = true) {
    return Extension{"id-" + name, name, enabled, from_store, all_sites, false};
  };
  using Profiles = std::vector<BrowserProfile>;
  struct Case {
    const char* name;
    Profiles profiles;
    std::optional<Expect> expected;
  } cases[] = {
      {"same extension in two chrome profiles and in edge",
       Profiles{{Browser::chrome, {ext("Coupons")}, std::nullopt},
                {Browser::chrome, {ext("Coupons")}, std::nullopt},
                {Browser::edge, {ext("Coupons")}, std::nullopt}},
       Expect{"browser_extensions",
              Severity::suggestion,
              {{"browser", "chrome"}, {"count", 2}, {"names", "Coupons, Coupons"}},
              std::nullopt}},
      {"five qualifying, three named",
       Profiles{{Browser::edge, {ext("A"), ext("B"), ext("C"), ext("D")}, std::nullopt},
                {Browser::chrome, {ext("E")}, std::nullopt}},
       Expect{"browser_extensions",
              Severity::suggestion,
              {{"browser", "edge"}, {"count", 5}, {"names", "A, B, C"}},
              std::nullopt}},
      {"disabled, from the store or limited to some sites",
       Profiles{{Browser::chrome,
                 {ext("Off", false), ext("Store", true, true), ext("Some", true, false, false)},
                 std::nullopt}},
       std::nullopt},
      {"names compare byte for byte",
       Profiles{{Browser::chrome, {ext("Coupons"), ext("coupons")}, std::nullopt}},
       Expect{"browser_extensions",
              Severity::suggestion,
              {{"browser", "chrome"}, {"count", 2}, {"names", "Coupons, coupons"}},
              std::nullopt}},
  };
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.browsers = c.profiles;
    expect_only(evaluate_rules(probes, loaded_catalog()), c.expected, c.name);
  }
}

// Profiles with the built-in default (nullopt) or a known host are skipped, and only the first
// other host is reported. Matching is exact, so the upper-case form of a known host is reported as
// stored.
TEST(Rules, ChangedSearchEngine) {
  using Profiles = std::vector<BrowserProfile>;
  struct Case {
    const char* name;
    Profiles profiles;
    std::optional<Expect> expected;
  } cases[] = {
      {"first unknown host only",
       Profiles{{Browser::chrome, {}, std::nullopt},
                {Browser::chrome, {}, "www.google.com"},
                {Browser::edge, {}, "search.hijack.example"},
                {Browser::chrome, {}, "other.example"}},
       Expect{"search_changed",
              Severity::suggestion,
              {{"browser", "edge"}, {"host", "search.hijack.example"}},
              std::nullopt}},
      {"host kept as stored", Profiles{{Browser::chrome, {}, "WWW.BING.COM"}},
       Expect{"search_changed",
              Severity::suggestion,
              {{"browser", "chrome"}, {"host", "WWW.BING.COM"}},
              std::nullopt}},
      {"known hosts", Profiles{{Browser::edge, {}, "www.bing.com"}}, std::nullopt},
      {"built-in defaults", Profiles{{Browser::edge, {}, std::nullopt}}, std::nullopt},
  };
  for (const auto& c : cases) {
    ProbeResults probes;
    probes.browsers = c.profiles;
    expect_only(evaluate_rules(probes, loaded_catalog()), c.expected, c.name);
  }
}

// Apps installed 14 days ago or less are new, 15 or an unknown age is not. Publishers spelled
// Microsoft in any case are left out, while a look-alike with a Cyrillic letter and a missing
// publisher are kept.
TEST(Rules, NewApps) {
  ProbeResults probes;
  probes.installed_apps = std::vector<InstalledApp>{
      {"Old", "Vendor", 15},
      {"Ageless", "Vendor", std::nullopt},
      {"Edge Tool", "MICROSOFT Corporation", 14},
      {"Office Add-in", "Microsoft", 0},
      {"Fresh", "Vendor", 14},
      {"No Publisher", std::nullopt, 3},
      {"Same Day A", "Vendor", 1},
      {"Same Day B", "Vendor", 1},
      {"Unicode", "Мicrosoft", 2},  // a Cyrillic "М": not the system's maker
  };
  const auto apps = select_new_apps(probes);
  std::vector<std::string> names;
  for (const auto& app : apps) names.push_back(app.name);
  // Sorted by age ascending, with ties keeping input order: Same Day A and B (1), Unicode (2), No
  // Publisher (3), Fresh (14).
  EXPECT_EQ(names, (std::vector<std::string>{"Same Day A", "Same Day B", "Unicode", "No Publisher",
                                             "Fresh"}));
  EXPECT_EQ(apps.front(), (InstalledApp{"Same Day A", "Vendor", 1}));

  // The finding counts all five new apps but names only the first three of the sorted list.
  expect_only(evaluate_rules(probes, loaded_catalog()),
              Expect{"new_apps",
                     Severity::info,
                     {{"count", 5}, {"days", 14}, {"names", "Same Day A, Same Day B, Unicode"}},
                     std::nullopt},
              "new apps");
  probes.installed_apps = std::vector<InstalledApp>{{"Old", "Vendor", 15}};
  EXPECT_TRUE(evaluate_rules(probes, loaded_catalog()).empty());
}

// Findings are ordered urgent, security, slows_pc, suggestion, info. Within one severity the
// rules' own order holds: restart_needed, updates_old, search_changed.
TEST(Rules, OrderedBySeverityKeepingRuleOrder) {
  ProbeResults probes;
  probes.updates = UpdateStatus{31, true};  // suggestion, suggestion
  probes.physical_disks = std::vector<PhysicalDisk>{{"D", DiskHealth::failing}};  // urgent
  probes.security = SecurityStatus{true, false, std::nullopt, {}};                // security
  probes.installed_apps = std::vector<InstalledApp>{{"New", std::nullopt, 1}};    // info
  probes.browsers = std::vector<BrowserProfile>{{Browser::chrome, {}, "evil.example"}};
  // 5 GB free of 100 GB is under both thresholds but above 2 GB, so the finding is slows_pc.
  probes.drives = std::vector<Drive>{{"C:", 100'000'000'000, 5'000'000'000, true}};  // slows_pc
  EXPECT_EQ(ids(evaluate_rules(probes, loaded_catalog())),
            (std::vector<std::string>{"disk_failing", "antivirus_off", "disk_low", "restart_needed",
                                      "updates_old", "search_changed", "new_apps"}));
}

// Field order is fixed, keys inside args and params come out sorted, a missing recipe is null and
// missing params are {}. The cleanable areas sum to 300 MB + 200 MB = 500,000,000 bytes, so the
// recipe goes on disk_low and no separate junk_files appears.
TEST(Rules, FindingJsonKeepsFieldOrderAndSortedObjects) {
  ProbeResults probes;
  probes.drives = std::vector<Drive>{{"C:", 100'000'000'000, 5'000'000'000, true}};
  probes.cleanable = areas(300'000'000, 0, 200'000'000);
  probes.updates = UpdateStatus{std::nullopt, true};
  const auto findings = evaluate_rules(probes, loaded_catalog());
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(base::to_compact_text(finding_to_json(findings[0])),
            R"({"id":"disk_low","severity":"slows_pc","title_key":"finding.disk_low.title",)"
            R"("body_key":"finding.disk_low.body",)"
            R"("args":{"clean_bytes":500000000,"drive":"C","free_gb":5},)"
            R"("recipe_id":"free_disk_space",)"
            R"("params":{"areas":["user_temp","crash_dumps"],"bytes":500000000}})");
  EXPECT_EQ(
      base::to_compact_text(finding_to_json(findings[1])),
      R"({"id":"restart_needed","severity":"suggestion",)"
      R"("title_key":"finding.restart_needed.title","body_key":"finding.restart_needed.body",)"
      R"("args":{"update_waiting":true,"uptime_days":null},"recipe_id":null,"params":{}})");
}

// A topic is fine when its parts were measured and no finding of that topic was made. Findings are
// built by hand here, so fine_topics is tested apart from evaluate_rules. restart_needed and
// new_apps belong to none of the five topics listed.
TEST(Rules, FineTopics) {
  struct Case {
    const char* name;
    ProbeResults probes;
    std::vector<FindingId> finding_ids;
    std::vector<std::string> fine;
  };
  // Every topic measured. Even a 1-byte drive, an empty startup list and a default SecurityStatus
  // count as checked.
  ProbeResults all;
  all.drives = std::vector<Drive>{{"C:", 1, 1, true}};
  all.startup = std::vector<StartupEntry>{};
  all.updates = UpdateStatus{5, false};
  all.security = SecurityStatus{};
  all.browsers = std::vector<BrowserProfile>{{}};
  // Empty drive and browser lists, no startup or security part, and updates of unknown age all
  // leave their topics unchecked. Uptime alone makes no topic.
  ProbeResults unchecked;
  unchecked.drives = std::vector<Drive>{};
  unchecked.updates = UpdateStatus{std::nullopt, true};
  unchecked.browsers = std::vector<BrowserProfile>{};
  unchecked.uptime_secs = 5;
  const Case cases[] = {
      {"everything checked and fine",
       all,
       {FindingId::restart_needed, FindingId::new_apps},
       {"disk", "startup", "updates", "security", "browsers"}},
      {"a finding per topic",
       all,
       {FindingId::junk_files, FindingId::startup_many, FindingId::updates_old,
        FindingId::antivirus_outdated, FindingId::search_changed},
       {}},
      {"other findings of each topic",
       all,
       {FindingId::disk_failing, FindingId::antivirus_off, FindingId::browser_extensions},
       {"startup", "updates"}},
      {"empty or unknown parts are not checked", unchecked, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<Finding> findings;
    for (auto id : c.finding_ids) findings.push_back(Finding::make(id, Severity::info));
    EXPECT_EQ(fine_topics(c.probes, findings), c.fine) << c.name;
  }
}

}  // namespace
}  // namespace tovrin::core

namespace tovrin::core {
namespace {

// The whole check on the sample PC: probes, catalog, rules and views together.
TEST(Rules, SamplePcShowsAProblemInEveryTopic) {
  // Runs all six areas on the simulated sample PC and evaluates them against a freshly loaded
  // catalog rather than the cached one.
  auto pc = simulated::SimulatedPlatform::sample();
  const ProbeResults probes =
      run_probes(*pc,
                 {ProbeArea::disk, ProbeArea::startup, ProbeArea::updates, ProbeArea::security,
                  ProbeArea::uptime, ProbeArea::browsers},
                 nullptr);
  const auto findings = evaluate_rules(probes, load_catalog());
  EXPECT_EQ(ids(findings), (std::vector<std::string>{
                               "antivirus_off", "disk_low", "startup_many", "restart_needed",
                               "updates_old", "browser_extensions", "search_changed", "new_apps"}));
  ASSERT_EQ(findings.size(), 8u);
  // startup_many counts 7 entries and selects 6, including one machine-wide entry, in the PC's
  // listing order.
  EXPECT_EQ(findings[2].args, (Json{{"count", 7}, {"selected", 6}}));
  EXPECT_EQ(
      findings[2].params,
      (Json{{"items",
             {"HKCU:Run:Spotify", "HKCU:Run:Discord", "HKCU:Run:Steam", "HKCU:Run:Microsoft Teams",
              "HKCU:Run:Epic Games Launcher", "HKLM:Run:Adobe Acrobat Update"}}}));
  EXPECT_EQ(findings[7].args,
            (Json{{"count", 2}, {"days", 14}, {"names", "Search Deals Pro, PDF Converter Free"}}));
  // Every topic has a finding, so none is fine.
  EXPECT_TRUE(fine_topics(probes, findings).empty());
}

}  // namespace
}  // namespace tovrin::core
