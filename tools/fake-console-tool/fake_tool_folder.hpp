#pragma once

// The fake console tool (tools/fake-console-tool) copied under the names a test needs, with its
// scripts and logs in a fresh folder named by TOVRIN_FAKE_TOOLS.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tovrin/base/json.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::test_support {

namespace fs = std::filesystem;

class FakeToolFolder {
 public:
  FakeToolFolder() : env_("TOVRIN_FAKE_TOOLS", dir_.path().string()) {}

  static fs::path tool() { return fs::path(TOVRIN_FAKE_TOOL); }
  const fs::path& folder() const { return dir_.path(); }

  // A copy of the fake tool at `where` (a folder is created as needed); its UTF-8 path.
  std::string place(const fs::path& where) const {
    fs::create_directories(where.parent_path());
    fs::copy_file(tool(), where, fs::copy_options::overwrite_existing);
    return where.string();
  }
  void script(const std::string& name, const base::Json& rules) const {
    std::ofstream(dir_.path() / (name + ".json"), std::ios::binary) << rules.dump();
  }
  void answer(const std::string& name, const std::string& out, const std::string& err = "",
              long exit = 0) const {
    script(name, {{"default", {{"stdout", out}, {"stderr", err}, {"exit", exit}}}});
  }
  std::vector<base::Json> runs(const std::string& name) const {
    std::vector<base::Json> out;
    std::ifstream in(dir_.path() / (name + ".log"), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty()) out.push_back(base::Json::parse(line));
    }
    return out;
  }
  // The process id that a hanging or leaving tool's grandchild wrote, once it is there.
  DWORD grandchild(const std::string& name) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(dir_.path() / (name + ".grandchild"));
      DWORD pid = 0;
      if (in >> pid && pid != 0) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// True once the process is gone (or within a few seconds of being killed).
inline bool process_ended(DWORD pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return true;
  bool ended = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

}  // namespace tovrin::test_support
