#pragma once

// For the start-up benchmarks (Linux, on an X display): runs a program with its own data and cache
// folders and times it from spawn to a line it prints.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/testing/test_env.hpp"

extern char** environ;

namespace tovrin::test_support {

struct Spawned {
  std::string out;  // standard output up to the awaited text (or its end)
  double seconds = -1;
  bool ok = false;  // the text came and the program then exited with 0
};

// Runs `args` with XDG_DATA_HOME and XDG_CACHE_HOME under `home` and the `extra` variables set;
// reads its standard output until `until` appears, timing spawn to that point.
inline Spawned spawn_and_read(std::vector<std::string> args, const std::filesystem::path& home,
                              const std::vector<std::string>& extra, std::string_view until) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("XDG_DATA_HOME=") || v.starts_with("XDG_CACHE_HOME=")) continue;
    env_text.emplace_back(v);
  }
  env_text.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env_text.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  for (const auto& e : extra) env_text.push_back(e);
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Spawned result;
  int out[2];
  if (pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  char buf[512];
  ssize_t n;
  while (result.out.find(until) == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) {
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.ok =
      result.out.find(until) != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// One benchmark of process start to first render: the program runs with TOVRIN_EXIT_ON_RENDER=1
// and is timed until it says "rendered". `fresh`: no data or cache folder before each start.
inline void start_to_render(benchmark::State& state, const std::string& program, bool fresh,
                            const char* failure) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  TempDir home("start-to-render-bench-");
  for (auto _ : state) {
    if (fresh) {
      std::filesystem::remove_all(home.path() / "data");
      std::filesystem::remove_all(home.path() / "cache");
    }
    auto run = spawn_and_read({program}, home.path(), {"TOVRIN_EXIT_ON_RENDER=1"}, "rendered\n");
    if (!run.ok) {
      state.SkipWithError(failure);
      break;
    }
    state.SetIterationTime(run.seconds);
  }
}

}  // namespace tovrin::test_support
