// Process start to the page's first render: starts the test page program (GTK backend, embedded
// page) with TOVRIN_EXIT_ON_RENDER=1 and times until it reports that window "main" has drawn its
// loaded page. Needs a display: run under `xvfb-run -a`.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path fresh_dir() {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() / ("webhost-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(p);
  return p;
}

// Seconds from spawning the program to its "rendered" line; negative on failure.
double start_to_render(const std::filesystem::path& home) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("XDG_DATA_HOME=") || v.starts_with("XDG_CACHE_HOME=")) continue;
    env_text.emplace_back(v);
  }
  env_text.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env_text.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  env_text.push_back("TOVRIN_EXIT_ON_RENDER=1");
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char program[] = WEBHOST_TEST_APP;
  char* argv[] = {program, nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -1;
  }
  std::string text;
  char buf[256];
  ssize_t n;
  while (text.find("rendered\n") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) {
    text.append(buf, static_cast<std::size_t>(n));
  }
  const auto rendered = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (text.find("rendered\n") == std::string::npos || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::chrono::duration<double>(rendered - start).count();
}

void run(benchmark::State& state, bool fresh_profile) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  const auto home = fresh_dir();
  for (auto _ : state) {
    if (fresh_profile) std::filesystem::remove_all(home / "data");
    const double seconds = start_to_render(home);
    if (seconds < 0) {
      state.SkipWithError("the test page program failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove_all(home);
}

void BM_StartToFirstRender_FreshProfile(benchmark::State& state) {
  run(state, true);
}
void BM_StartToFirstRender_WarmProfile(benchmark::State& state) {
  run(state, false);
}

BENCHMARK(BM_StartToFirstRender_FreshProfile)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstRender_WarmProfile)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
