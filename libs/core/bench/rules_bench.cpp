// One check's rules and views on a crowded PC: 500 startup entries, 2,000 installed programs and
// 50 browser profiles, with the catalog parsed afresh as every check does. Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "tovrin/core/catalog.hpp"
#include "tovrin/core/rules.hpp"
#include "tovrin/core/startup_view.hpp"

namespace {

using namespace tovrin::core;

// Builds the probe record once, outside any timing, filling every part that the rules and views
// read.
ProbeResults crowded_pc() {
  static const char* const kKnown[] = {"Steam", "Discord",          "Spotify", "OneDrive",
                                       "Zoom",  "Realtek HD Audio", "Teams",   "iTunesHelper"};
  ProbeResults probes;
  // C: is the system drive, with 30 GB free out of 500 GB; D: is a second, non-system drive.
  probes.drives = std::vector<Drive>{{"C:", 500'000'000'000, 30'000'000'000, true},
                                     {"D:", 1'000'000'000'000, 600'000'000'000, false}};
  probes.physical_disks = std::vector<PhysicalDisk>{{"NVMe SSD", DiskHealth::healthy}};
  // The cleanable areas hold 3.9 GB in all; crash_dumps is measured but holds nothing.
  probes.cleanable =
      std::vector<std::pair<CleanArea, AreaSize>>{{CleanArea::user_temp, {3'000'000'000, 4000}},
                                                  {CleanArea::browser_cache, {900'000'000, 12000}},
                                                  {CleanArea::crash_dumps, {0, 0}}};
  std::vector<StartupEntry> startup;
  for (int i = 0; i < 500; ++i) {
    const bool machine = i % 3 == 0;
    // Even i takes a name from kKnown[i % 8] and odd i takes "Vendor Agent". For example, i=6
    // gives "Teams 6" under HKLM and enabled, while i=7 gives "Vendor Agent 7" under HKCU and
    // disabled, since 7 % 7 == 0.
    std::string name =
        (i % 2 == 0 ? std::string(kKnown[i % 8]) : "Vendor Agent") + " " + std::to_string(i);
    startup.push_back(
        {(machine ? "HKLM:Run:" : "HKCU:Run:") + name, name, std::nullopt, machine, i % 7 != 0});
  }
  probes.startup = std::move(startup);
  // With no helper, the 167 machine-wide entries (every i divisible by 3) cannot be switched.
  probes.helper_available = false;
  probes.updates = UpdateStatus{45, true};
  probes.security = SecurityStatus{true, true, 6, {}};
  std::vector<InstalledApp> apps;
  // Every fourth publisher is "Microsoft Corporation" and every tenth app has no age. Ages run
  // from 0 to 399, so 135 apps fall within the 30-day recent window.
  for (int i = 0; i < 2000; ++i) {
    apps.push_back({"Program " + std::to_string(i),
                    i % 4 == 0 ? std::optional<std::string>("Microsoft Corporation")
                               : std::optional<std::string>("Vendor " + std::to_string(i % 50)),
                    i % 10 == 0 ? std::nullopt : std::optional<std::uint32_t>(i % 400)});
  }
  probes.installed_apps = std::move(apps);
  // 900,000 seconds is about 10.4 days of uptime.
  probes.uptime_secs = 900'000;
  std::vector<BrowserProfile> profiles;
  for (int p = 0; p < 50; ++p) {
    // Odd profiles are Edge and even ones Chrome. Each has 12 enabled extensions sharing one id:
    // those with e divisible by 3 come from the store, and those with even e reach all sites.
    BrowserProfile profile{p % 2 ? Browser::edge : Browser::chrome, {}, std::nullopt};
    for (int e = 0; e < 12; ++e) {
      profile.extensions.push_back({"abcdefghijklmnopabcdefghijklmnop",
                                    "Extension " + std::to_string(e), true, e % 3 == 0, e % 2 == 0,
                                    false});
    }
    // Profiles 0, 5, …, 45 set a search host; nine share one host and profile 45 has a different
    // one.
    if (p % 5 == 0) profile.search_host = p == 45 ? "search.example" : "www.google.com.ua";
    profiles.push_back(std::move(profile));
  }
  probes.browsers = std::move(profiles);
  return probes;
}

// Each pass times catalog parsing, rules, views and JSON building together; probe construction is
// excluded.
void BM_RulesAndViews(benchmark::State& state) {
  const ProbeResults probes = crowded_pc();
  for (auto _ : state) {
    // Loaded inside the loop so that the parse counts toward every iteration.
    const auto catalog = load_catalog();
    auto findings = evaluate_rules(probes, catalog);
    auto fine = fine_topics(probes, findings);
    auto items = startup_items(probes, catalog);
    auto recent = select_recent_apps(probes);
    auto fresh = select_new_apps(probes);
    // Serialising the findings and startup items puts the JSON conversion inside the measured
    // time.
    tovrin::base::OrderedJson out = tovrin::base::OrderedJson::array();
    for (const auto& f : findings) out.push_back(finding_to_json(f));
    for (const auto& item : items) out.push_back(startup_item_to_json(item));
    // Every result is passed to DoNotOptimize so the compiler cannot drop the work that produced
    // it.
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(fine);
    benchmark::DoNotOptimize(recent);
    benchmark::DoNotOptimize(fresh);
  }
}
// Reported in milliseconds so the figure can be read directly against the goal.
BENCHMARK(BM_RulesAndViews)->Unit(benchmark::kMillisecond);

// Times the parse alone, showing how much of the combined figure it accounts for.
void BM_LoadCatalog(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(load_catalog());
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMicrosecond);

}  // namespace
