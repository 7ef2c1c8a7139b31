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

// A program still running after it printed the awaited text.
struct Started {
  pid_t pid = -1;
  int input = -1;  // its standard input when kept open, else -1
  std::string out;
  double seconds = -1;  // spawn to the awaited text
  bool seen = false;    // the text came
};

// Runs `args` with XDG_DATA_HOME and XDG_CACHE_HOME under `home` and the `extra` variables set;
// reads its standard output until `until` appears, timing spawn to that point. With `keep_input`
// its standard input is a pipe that stays open until finish().
inline Started start_until(std::vector<std::string> args, const std::filesystem::path& home,
                           const std::vector<std::string>& extra, std::string_view until,
                           bool keep_input = false) {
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

  Started result;
  int out[2];
  int in[2] = {-1, -1};
  if (pipe(out) != 0) return result;
  if (keep_input && pipe(in) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (keep_input) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (keep_input) close(in[0]);
  if (spawned != 0) {
    close(out[0]);
    if (keep_input) close(in[1]);
    return result;
  }
  result.pid = pid;
  result.input = in[1];
  char buf[512];
  ssize_t n;
  while (result.out.find(until) == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) {
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.seen = result.out.find(until) != std::string::npos;
  close(out[0]);
  return result;
}

// Closes its standard input and waits for it: true when it exited with 0.
inline bool finish(Started& started) {
  if (started.input >= 0) close(started.input);
  started.input = -1;
  if (started.pid < 0) return false;
  int status = 0;
  waitpid(started.pid, &status, 0);
  started.pid = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// As start_until, then waits for the program to end.
inline Spawned spawn_and_read(std::vector<std::string> args, const std::filesystem::path& home,
                              const std::vector<std::string>& extra, std::string_view until) {
  auto started = start_until(std::move(args), home, extra, until);
  Spawned result{started.out, started.seconds, false};
  const bool exited = finish(started);
  result.ok = started.seen && exited;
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
