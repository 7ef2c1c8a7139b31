// run_probes over the six areas with per-operation delays on the simulated PC. The run should
// take the slowest area's time plus under 2 ms; the "overhead_ms" counter shows the excess.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tovrin/core/probe_runner.hpp"
#include "tovrin/testing/simulated_pc.hpp"

namespace {

using namespace std::chrono_literals;
using tovrin::core::ProbeArea;
using tovrin::test_support::Op;

void BM_RunProbesSixAreas(benchmark::State& state) {
  auto pc = tovrin::test_support::ScriptedPc::sample();
  // Slowest area: security, 30 ms + 10 ms.
  pc->set_delay(Op::drives, 2ms);
  pc->set_delay(Op::physical_disks, 10ms);
  pc->set_delay(Op::area_size, 5ms);
  pc->set_delay(Op::startup_entries, 5ms);
  pc->set_delay(Op::update_status, 20ms);
  pc->set_delay(Op::security_status, 30ms);
  pc->set_delay(Op::installed_apps, 10ms);
  pc->set_delay(Op::uptime_secs, 1ms);
  pc->set_delay(Op::browser_profiles, 8ms);
  const double slowest_ms = 40.0;
  const std::vector<ProbeArea> areas{ProbeArea::disk,     ProbeArea::startup, ProbeArea::updates,
                                     ProbeArea::security, ProbeArea::uptime,  ProbeArea::browsers};
  double total_ms = 0;
  for (auto _ : state) {
    pc->clear_calls();
    auto start = std::chrono::steady_clock::now();
    auto results = tovrin::core::run_probes(*pc, areas, [](ProbeArea) {});
    auto elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(results);
    double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    total_ms += ms;
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["overhead_ms"] = total_ms / static_cast<double>(state.iterations()) - slowest_ms;
}
BENCHMARK(BM_RunProbesSixAreas)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
