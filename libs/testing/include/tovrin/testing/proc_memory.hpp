#pragma once

// For the benchmarks (Linux): a process's descendants, its memory and its CPU time as /proc tells.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::test_support {

// Every process below `root` (children, their children, ...), not `root` itself.
inline std::vector<int> descendants(int root) {
  std::map<int, std::vector<int>> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    children[ppid].push_back(std::stoi(name));
  }
  std::vector<int> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (int child : children[out[i]]) out.push_back(child);
  }
  out.erase(out.begin());
  return out;
}

// The file name of the program a process runs (its first argument), or "".
inline std::string program_name(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string first;
  std::getline(in, first, '\0');
  return std::filesystem::path(first).filename().string();
}

// A field of /proc/<pid>/<file> (status, smaps_rollup) in KiB, or 0.
inline long proc_kib(int pid, std::string_view file, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(file));
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > field.size() && line.starts_with(field) && line[field.size()] == ':')
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return 0;
}

// A field of /proc/<pid>/smaps_rollup in KiB, or 0.
inline long smaps_rollup_kib(int pid, std::string_view field) {
  return proc_kib(pid, "smaps_rollup", field);
}

// The memory only this process holds: its private clean and private dirty pages, in KiB.
inline long private_kib(int pid) {
  return smaps_rollup_kib(pid, "Private_Clean") + smaps_rollup_kib(pid, "Private_Dirty");
}

// The CPU time a process has used so far (user and system), in seconds; 0 when it is gone.
inline double cpu_seconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  // After the name: state (3), ..., utime (14), stime (15).
  for (int i = 3; i < 14 && rest >> field; ++i) {
  }
  double user = 0, system = 0;
  rest >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace tovrin::test_support
