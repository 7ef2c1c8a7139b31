// The command jobs on the simulated PC.
//
// BM_ScanWithAreaDelays: the full check with per-operation delays like a real PC's (PowerShell
// and COM queries take hundreds of milliseconds). The areas run in parallel, so the check should
// end within 5% of its slowest area; "over_slowest_pct" shows the excess.
//
// BM_ApplyThreeFixes: three fixes applied and journalled (restore point, planning, apply, verify,
// SQLite writes with synchronous FULL) on a PC without delays, so the time is our own plus the
// simulated calls' few microseconds; the goal is under 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "commands.hpp"
#include "tovrin/testing/simulated_pc.hpp"

namespace {

using namespace std::chrono_literals;
using tovrin::test_support::Op;
using tovrin::test_support::ScriptedPc;
namespace shell = tovrin::shell;

void BM_ScanWithAreaDelays(benchmark::State& state) {
  auto pc = ScriptedPc::sample();
  // Per area, the calls run one after another on the area's thread:
  //   disk 20 + 250 + 3 x 60 = 450 ms, startup 30 + 40 = 70 ms, updates 900 ms,
  //   security 500 + 120 = 620 ms, uptime 5 ms, browsers 60 ms.
  pc->set_delay(Op::drives, 20ms);
  pc->set_delay(Op::physical_disks, 250ms);
  pc->set_delay(Op::area_size, 60ms);
  pc->set_delay(Op::startup_entries, 30ms);
  pc->set_delay(Op::helper_available, 40ms);
  pc->set_delay(Op::update_status, 900ms);
  pc->set_delay(Op::security_status, 500ms);
  pc->set_delay(Op::installed_apps, 120ms);
  pc->set_delay(Op::uptime_secs, 5ms);
  pc->set_delay(Op::browser_profiles, 60ms);
  const double slowest_ms = 900.0;
  double total_ms = 0;
  for (auto _ : state) {
    pc->clear_calls();
    const auto start = std::chrono::steady_clock::now();
    auto report = shell::scan_job(*pc, false, [](std::string_view, tovrin::base::OrderedJson) {});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(report);
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    total_ms += ms;
    state.SetIterationTime(ms / 1000.0);
  }
  const double mean_ms = total_ms / static_cast<double>(state.iterations());
  state.counters["slowest_area_ms"] = slowest_ms;
  state.counters["over_slowest_pct"] = (mean_ms - slowest_ms) / slowest_ms * 100.0;
}
BENCHMARK(BM_ScanWithAreaDelays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplyThreeFixes(benchmark::State& state) {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("tovrin-commands-bench-" + std::to_string(random()));
  auto opened = tovrin::actions::open_journal(folder);
  if (!opened) {
    state.SkipWithError(opened.error().display().c_str());
    return;
  }
  auto journal = std::make_shared<tovrin::shell::GuardedJournal>(std::move(*opened));
  const std::vector<shell::FixRequest> fixes{
      {"proxy", "clear_proxy", tovrin::base::Json::object()},
      {"startup", "disable_startup_items",
       tovrin::base::Json::parse(R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam"]})")},
      {"junk", "free_disk_space", tovrin::base::Json::parse(R"({"areas":["user_temp"]})")},
  };
  const shell::Clock clock = [] { return std::int64_t{1'750'000'000}; };
  for (auto _ : state) {
    state.PauseTiming();
    auto pc = ScriptedPc::sample();  // each run finds the faults still there
    state.ResumeTiming();
    auto report = shell::apply_job(journal, *pc, fixes, clock);
    benchmark::DoNotOptimize(report);
    if (!report || !(*report)["outcomes"][2]["ok"].get<bool>()) {
      state.SkipWithError("a fix failed");
      break;
    }
  }
  journal.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ApplyThreeFixes)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
