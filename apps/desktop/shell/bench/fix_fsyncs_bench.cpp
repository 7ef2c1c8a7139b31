// How many fsyncs recording one fix costs: the apply job on a simulated PC kept in memory (so the
// only files written are the journal's), one fix of one recipe per run. Run it under strace, once
// with no fixes and once with many, and divide the difference: scripts/bench-fix-fsyncs does.
//
//   fix_fsyncs_bench --benchmark_filter='BM_RecordFixes/clear_proxy/20$'
//
// The goal: at most 6 fsyncs per recorded fix.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "commands.hpp"
#include "tovrin/simulated/simulated_platform.hpp"

namespace {

namespace shell = tovrin::shell;
using tovrin::base::Json;
using tovrin::simulated::SimulatedPlatform;

struct Fix {
  const char* recipe;
  const char* params;
};

// Each changes something on the sample PC.
constexpr Fix kFixes[] = {
    {"disable_startup_items",
     R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam","HKCU:Run:Discord",)"
     R"("HKCU:Run:Epic Games Launcher","HKLM:Run:Adobe Acrobat Update","HKCU:Run:OneDrive"]})"},
    {"free_disk_space", R"({"areas":["user_temp","crash_dumps"]})"},
    {"flush_dns", "{}"},
    {"clear_proxy", "{}"},
    {"use_public_dns", "{}"},
    {"turn_on_adapter", "{}"},
    {"renew_ip", "{}"},
};

// Arguments: the recipe's index in kFixes and how many fixes to record.
void BM_RecordFixes(benchmark::State& state) {
  const Fix& fix = kFixes[state.range(0)];
  const auto count = state.range(1);
  std::random_device random;
  const auto folder =
      std::filesystem::temp_directory_path() / ("tovrin-fsync-bench-" + std::to_string(random()));
  auto opened = tovrin::actions::open_journal(folder);
  if (!opened) {
    state.SkipWithError(opened.error().display().c_str());
    return;
  }
  auto journal = std::make_shared<shell::GuardedJournal>(std::move(*opened));
  const std::vector<shell::FixRequest> fixes{{"bench", fix.recipe, Json::parse(fix.params)}};
  const shell::Clock clock = [] { return std::int64_t{1'750'000'000}; };
  for (auto _ : state) {
    for (std::int64_t i = 0; i < count; ++i) {
      auto pc = SimulatedPlatform::sample();  // each run finds the faults still there
      auto report = shell::apply_job(journal, *pc, fixes, clock);
      if (!report || !(*report)["outcomes"][0]["ok"].get<bool>()) {
        state.SkipWithError("the fix failed");
        break;
      }
    }
  }
  state.SetLabel(fix.recipe);
  journal.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void recipes(benchmark::internal::Benchmark* bench) {
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(std::size(kFixes)); ++i) {
    bench->Args({i, 0})->Args({i, 20});
  }
}
BENCHMARK(BM_RecordFixes)->Apply(recipes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
