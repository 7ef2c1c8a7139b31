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

#include "startup.hpp"
#include "tovrin/testing/start_to_render.hpp"
#include "tovrin/webhost/gtk.hpp"
#include "tovrin_page.hpp"

namespace {

namespace fs = std::filesystem;
constexpr const char* kChildFlag = "--memory-child";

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

// A /proc status or smaps_rollup field in KiB, or 0.
long proc_kib(int pid, const char* file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0)
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return 0;
}

// This process and every process below it (the web view's).
std::vector<int> process_tree(int root) {
  std::map<int, std::vector<int>> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    children[ppid].push_back(std::stoi(name));
  }
  std::vector<int> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (int child : children[out[i]]) out.push_back(child);
  }
  return out;
}

constexpr const char* kCheckScript = R"JS(
  const report = await window.__TOVRIN_INTERNALS__.invoke('scan');
  return report.findings.length;
)JS";

struct Child {
  tovrin::webhost::GtkBackend* backend = nullptr;
  bool started = false;
};

void checked(GObject* view, GAsyncResult* result, gpointer p) {
  auto& child = *static_cast<Child*>(p);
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
  for (int pid : process_tree(self)) {
    all_rss += proc_kib(pid, "status", "VmRSS");
    all_pss += proc_kib(pid, "smaps_rollup", "Pss");
  }
  std::printf("app_rss_MiB %ld\nall_rss_MiB %ld\nall_pss_MiB %ld\nend\n",
              proc_kib(self, "status", "VmRSS"), all_rss, all_pss);
  std::fflush(stdout);
  child.backend->quit(0);
}

int memory_child() {
  namespace shell = tovrin::shell;
  Child child;
  shell::ShellOptions options;
  options.args = {"tovrin-app"};
  options.make_platform = shell::simulated_pc_factory();
  return shell::run(std::move(options), tovrin::embedded::tovrin_page(), [&] {
    tovrin::webhost::GtkOptions gtk;
    gtk.on_rendered = [&child](std::string_view label) {
      if (label != "main" || child.started) return;
      child.started = true;
      webkit_web_view_call_async_javascript_function(child.backend->web_view("main"), kCheckScript,
                                                     -1, nullptr, nullptr, nullptr, nullptr,
                                                     checked, &child);
    };
    auto backend = std::make_unique<tovrin::webhost::GtkBackend>(std::move(gtk));
    child.backend = backend.get();
    return backend;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == kChildFlag) return memory_child();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
