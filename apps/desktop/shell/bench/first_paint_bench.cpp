// tovrin-app beside the floor it is measured against: a bare GTK + WebKitGTK window showing a
// one-line page (libs/webhost/bench/bare_window.cpp), on the same X display with the same
// compositing setting (TOVRIN_COMPOSITING for both). Each iteration starts one and then the other
// (taking turns at going first), times process start to first paint (loaded, fonts ready, two
// frames drawn) and reads the web process's private memory (Private_Clean + Private_Dirty of the
// WebKitWebProcess below it) at that moment, then closes it.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/linux/bench/first_paint_bench
//
// Counters, medians over the iterations: app_ms and bare_ms, paint_ratio (app / bare), app_MiB and
// bare_MiB, memory_ratio (app / bare), and app_dirty_MiB and bare_dirty_MiB (Private_Dirty alone:
// the clean part is library code that other processes on the machine mapping the same libraries,
// other WebKit programs among them, turn from private into shared, so it varies with them), and
// app_cpu_ms and bare_cpu_ms (CPU time of the program and its WebKit processes up to the first
// paint: steadier than the wall clock on a busy machine). The app is measured on its first start
// (the Welcome) and on a returning user's start (the home screen), each after one start that is
// not counted.

#include <benchmark/benchmark.h>

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app_child.hpp"
#include "tovrin/testing/proc_memory.hpp"
#include "tovrin/testing/start_to_render.hpp"

namespace {

namespace fs = std::filesystem;
namespace ts = tovrin::test_support;

constexpr const char* kWelcomeChildFlag = "--finish-welcome";
constexpr int kIterations = 10;

struct Sample {
  double seconds = 0;
  double private_mib = 0;
  double dirty_mib = 0;
  double cpu_seconds = 0;  // of the program and every process below it
};

// Starts the program, waits for its first paint, reads its web process's memory and closes it.
std::optional<Sample> measure(const std::string& program, const fs::path& home,
                              const std::vector<std::string>& env, std::string& error) {
  auto started = ts::start_until({program}, home, env, "rendered\n", true);
  std::optional<Sample> sample;
  if (started.seen) {
    long kib = 0, dirty_kib = 0;
    double cpu = ts::cpu_seconds(started.pid);
    for (int pid : ts::descendants(started.pid)) {
      cpu += ts::cpu_seconds(pid);
      if (ts::program_name(pid) != "WebKitWebProcess") continue;
      kib += ts::private_kib(pid);
      dirty_kib += ts::smaps_rollup_kib(pid, "Private_Dirty");
    }
    if (kib > 0) {
      sample = Sample{started.seconds, static_cast<double>(kib) / 1024.0,
                      static_cast<double>(dirty_kib) / 1024.0, cpu};
    } else {
      error = fs::path(program).filename().string() + ": no web process found";
    }
  } else {
    error = fs::path(program).filename().string() + " did not paint: " + started.out;
  }
  if (!ts::finish(started) && sample) {
    error = fs::path(program).filename().string() + " did not exit cleanly";
    sample.reset();
  }
  return sample;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs this program in its child mode on `home`: the app's first start, whose Welcome is finished
// as a user would, so the app's next start shows the home screen.
bool finish_welcome(const fs::path& home) {
  auto run = ts::spawn_and_read({"/proc/self/exe", kWelcomeChildFlag}, home,
                                {"NO_AT_BRIDGE=1", "XDG_CONFIG_HOME=" + (home / "config").string()},
                                "onboarded\n");
  return run.ok;
}

void BM_FirstPaintBesideBareWindow(benchmark::State& state, bool compositing, bool returning) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  ts::TempDir temp("first-paint-bench-");
  const fs::path app_home = temp.path() / "app";
  const fs::path bare_home = temp.path() / "bare";
  const std::string setting = std::string("TOVRIN_COMPOSITING=") + (compositing ? "on" : "off");
  // No accessibility bus for either: under Xvfb there is none, and the first program to look for
  // one would leave the others a stale address.
  const std::vector<std::string> app_env = {setting, "NO_AT_BRIDGE=1",
                                            "TOVRIN_EXIT_ON_RENDER=stdin",
                                            "XDG_CONFIG_HOME=" + (app_home / "config").string()};
  const std::vector<std::string> bare_env = {setting, "NO_AT_BRIDGE=1"};
  for (const auto& home : {app_home, bare_home}) {
    fs::create_directories(home / "data");
    fs::create_directories(home / "cache");
  }

  if (returning && !finish_welcome(app_home)) {
    state.SkipWithError("the Welcome could not be finished");
    return;
  }
  std::string error;
  // One start each that is not counted: profiles made, files in the page cache.
  if (!measure(TOVRIN_APP, app_home, app_env, error) ||
      !measure(BARE_WINDOW, bare_home, bare_env, error)) {
    state.SkipWithError(error.c_str());
    return;
  }

  std::vector<double> app_ms, bare_ms, app_mib, bare_mib, app_dirty, bare_dirty, app_cpu, bare_cpu;
  int turn = 0;
  for (auto _ : state) {
    std::optional<Sample> app, bare;
    if (turn++ % 2 == 0) {
      app = measure(TOVRIN_APP, app_home, app_env, error);
      if (app) bare = measure(BARE_WINDOW, bare_home, bare_env, error);
    } else {
      bare = measure(BARE_WINDOW, bare_home, bare_env, error);
      if (bare) app = measure(TOVRIN_APP, app_home, app_env, error);
    }
    if (!app || !bare) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(app->seconds);
    app_ms.push_back(app->seconds * 1000);
    bare_ms.push_back(bare->seconds * 1000);
    app_mib.push_back(app->private_mib);
    bare_mib.push_back(bare->private_mib);
    app_dirty.push_back(app->dirty_mib);
    bare_dirty.push_back(bare->dirty_mib);
    app_cpu.push_back(app->cpu_seconds * 1000);
    bare_cpu.push_back(bare->cpu_seconds * 1000);
  }
  const double app_paint = median(app_ms), bare_paint = median(bare_ms);
  const double app_memory = median(app_mib), bare_memory = median(bare_mib);
  state.counters["app_ms"] = app_paint;
  state.counters["bare_ms"] = bare_paint;
  state.counters["paint_ratio"] = app_paint / bare_paint;
  state.counters["app_MiB"] = app_memory;
  state.counters["bare_MiB"] = bare_memory;
  state.counters["memory_ratio"] = app_memory / bare_memory;
  state.counters["app_dirty_MiB"] = median(app_dirty);
  state.counters["bare_dirty_MiB"] = median(bare_dirty);
  state.counters["app_cpu_ms"] = median(app_cpu);
  state.counters["bare_cpu_ms"] = median(bare_cpu);
}

BENCHMARK_CAPTURE(BM_FirstPaintBesideBareWindow, compositing_off_first_start, false, false)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPaintBesideBareWindow, compositing_off_returning, false, true)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPaintBesideBareWindow, compositing_on_first_start, true, false)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPaintBesideBareWindow, compositing_on_returning, true, true)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

// ---- child mode: the app's first start, with its Welcome finished from the page ----

constexpr const char* kFinishWelcomeScript = R"JS(
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  for (let i = 0; i < 400 && !document.querySelector('.welcome .btn-lg'); i++) await wait(25);
  document.querySelector('.welcome .btn-lg').click();
  for (let i = 0; i < 400; i++) {
    if ((localStorage.getItem('qvr.prefs') ?? '').includes('"onboarded":true')) return true;
    await wait(25);
  }
  return false;
)JS";

void welcome_finished(GObject* view, GAsyncResult* result, gpointer p) {
  auto& child = *static_cast<tovrin::bench::AppChild*>(p);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool done = value && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) {
    std::fprintf(stderr, "welcome: %s\n", error->message);
    g_error_free(error);
  }
  if (done) {
    std::fputs("onboarded\n", stdout);
    std::fflush(stdout);
  }
  // Closing the window (not quitting) lets the web view write its storage out.
  if (auto* window = child.backend->window("main")) window->close();
}

int finish_welcome_child() {
  tovrin::bench::AppChild child;
  return tovrin::bench::run_app_with_page_script(child, kFinishWelcomeScript, welcome_finished);
}

}  // namespace

int main(int argc, char** argv) {
  return tovrin::bench::bench_main(argc, argv, kWelcomeChildFlag, finish_welcome_child);
}
