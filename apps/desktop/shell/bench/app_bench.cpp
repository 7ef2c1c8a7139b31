// tovrin-app on an X display (run under `xvfb-run -a`):
//
// BM_StartToFirstPaint_*: process start to the page's first paint (loaded, fonts ready, two frames
// drawn): the program runs with TOVRIN_EXIT_ON_RENDER=1 and is timed until it says "rendered".
// Fresh: a first start (no data folder, profile or journal); warm: a later start.
//
// BM_MemoryAfterFirstCheck: the app in a process of its own (this program, in its child mode:
// the same run() as tovrin-app, on the real page) runs the full check from the page as the page
// does, then reads its memory: the app's own resident set ("app_rss_MiB"), and the resident set
// and proportional set of the app with the web view's processes ("all_rss_MiB", "all_pss_MiB").

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_child.hpp"
#include "tovrin/testing/proc_memory.hpp"
#include "tovrin/testing/start_to_render.hpp"

namespace {

namespace fs = std::filesystem;
constexpr const char* kChildFlag = "--memory-child";

using tovrin::test_support::proc_kib;
using tovrin::test_support::spawn_and_read;

void BM_StartToFirstPaint_Fresh(benchmark::State& state) {
  tovrin::test_support::start_to_render(state, TOVRIN_APP, true, "tovrin-app did not render");
}
void BM_StartToFirstPaint_Warm(benchmark::State& state) {
  tovrin::test_support::start_to_render(state, TOVRIN_APP, false, "tovrin-app did not render");
}
BENCHMARK(BM_StartToFirstPaint_Fresh)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstPaint_Warm)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_MemoryAfterFirstCheck(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  tovrin::test_support::TempDir home("tovrin-app-bench-");
  std::map<std::string, double> sums;
  int runs = 0;
  for (auto _ : state) {
    fs::remove_all(home.path() / "data");
    auto run = spawn_and_read({"/proc/self/exe", kChildFlag}, home.path(), {}, "end\n");
    std::istringstream in(run.out);
    std::string key;
    double kib;
    bool any = false;
    while (in >> key >> kib) {
      sums[key] += kib / 1024.0;
      any = true;
    }
    if (!run.ok || !any) {
      state.SkipWithError("the app did not finish its check");
      break;
    }
    ++runs;
  }
  for (const auto& [key, total] : sums) state.counters[key] = total / runs;
}
BENCHMARK(BM_MemoryAfterFirstCheck)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- child mode ----

constexpr const char* kCheckScript = R"JS(
  const report = await window.__TOVRIN_INTERNALS__.invoke('scan');
  return report.findings.length;
)JS";

void checked(GObject* view, GAsyncResult* result, gpointer p) {
  auto& child = *static_cast<tovrin::bench::AppChild*>(p);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::fprintf(stderr, "check failed: %s\n", error ? error->message : "?");
    child.backend->quit(1);
    return;
  }
  g_object_unref(value);
  const int self = getpid();
  long all_rss = 0, all_pss = 0;
  std::vector<int> tree = tovrin::test_support::descendants(self);
  tree.insert(tree.begin(), self);
  for (int pid : tree) {
    all_rss += proc_kib(pid, "status", "VmRSS");
    all_pss += proc_kib(pid, "smaps_rollup", "Pss");
  }
  std::printf("app_rss_MiB %ld\nall_rss_MiB %ld\nall_pss_MiB %ld\nend\n",
              proc_kib(self, "status", "VmRSS"), all_rss, all_pss);
  std::fflush(stdout);
  child.backend->quit(0);
}

int memory_child() {
  tovrin::bench::AppChild child;
  return tovrin::bench::run_app_with_page_script(child, kCheckScript, checked);
}

}  // namespace

int main(int argc, char** argv) {
  return tovrin::bench::bench_main(argc, argv, kChildFlag, memory_child);
}
