#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tovrin/testing/simulated_pc.hpp"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tovrin::simulated {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    std::random_device seed;
    folder_ = fs::temp_directory_path() /
              ("tovrin-sim-" + std::to_string(seed()) + "-" + std::to_string(counter++));
    fs::create_directories(folder_);
    file_ = folder_ / "pc.json";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Everything in the folder, so that a leftover temporary file shows.
  std::vector<std::string> folder_listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
  fs::path file_;
};

constexpr const char* kSmallPc = R"({
  "startup_entries": [{"name": "Chat"}, {"name": "Music"}],
  "network": {"proxy_enabled": true}
})";

TEST_F(StateFile, CreatesTheFileFromTheInitialDescription) {
  auto platform = SimulatedPlatform::with_state_file(file_, kSmallPc);
  ASSERT_TRUE(platform) << platform.error();
  EXPECT_EQ(contents(file_), (*platform)->describe());
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"pc.json"});
}

TEST_F(StateFile, WithoutInitialDescriptionStartsFromTheSample) {
  auto platform = SimulatedPlatform::with_state_file(file_);
  ASSERT_TRUE(platform) << platform.error();
  EXPECT_EQ((*platform)->describe(), SimulatedPlatform::sample()->describe());
}

TEST_F(StateFile, EveryChangeIsThereForTheNextRun) {
  {
    auto platform = SimulatedPlatform::with_state_file(file_, kSmallPc).value();
    ASSERT_TRUE(platform->set_startup_enabled("HKCU:Run:Music", false));
    ASSERT_TRUE(platform->set_proxy_enabled(false));
  }
  // An existing file wins over the initial description.
  auto again = SimulatedPlatform::with_state_file(file_, "{}");
  ASSERT_TRUE(again) << again.error();
  auto entries = *(*again)->startup_entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_FALSE(entries[1].enabled);
  EXPECT_FALSE((*again)->network_status()->proxy_enabled);
  EXPECT_EQ(folder_listing(), std::vector<std::string>{"pc.json"});
}

TEST_F(StateFile, ReadsLeaveTheFileAlone) {
  auto platform = SimulatedPlatform::with_state_file(file_, kSmallPc).value();
  auto written = fs::last_write_time(file_);
  fs::last_write_time(file_, written - std::chrono::hours(1));
  auto aged = fs::last_write_time(file_);
  (void)platform->startup_entries();
  (void)platform->network_status();
  // A change to what the PC already is is no change either.
  ASSERT_TRUE(platform->set_startup_enabled("HKCU:Run:Chat", true));
  EXPECT_EQ(fs::last_write_time(file_), aged);
}

TEST_F(StateFile, BrokenFileIsRefusedAndKept) {
  {
    std::ofstream out(file_, std::ios::binary);
    out << R"({"uptime_secs": "long"})";
  }
  auto platform = SimulatedPlatform::with_state_file(file_);
  ASSERT_FALSE(platform);
  EXPECT_NE(platform.error().find("uptime_secs: invalid type"), std::string::npos)
      << platform.error();
  EXPECT_EQ(contents(file_), R"({"uptime_secs": "long"})");
}

TEST_F(StateFile, BadInitialDescriptionWritesNothing) {
  auto platform = SimulatedPlatform::with_state_file(file_, R"({"uptime": 5})");
  ASSERT_FALSE(platform);
  EXPECT_FALSE(fs::exists(file_));
}

// When the new state cannot be saved the change does not happen, so the file and the object
// never disagree.
TEST_F(StateFile, ChangeThatCannotBeSavedIsNotKept) {
  auto platform = SimulatedPlatform::with_state_file(file_, kSmallPc).value();
  fs::remove_all(folder_);
  auto result = platform->set_proxy_enabled(false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), core::PlatformError::Kind::Os);
  EXPECT_TRUE(platform->network_status()->proxy_enabled);
}

#ifndef _WIN32
// A child process switches entries off one by one and reports each completed call through a
// pipe; it is killed at varying points. The file must then read, and show every call the child
// completed.
TEST_F(StateFile, SurvivesAKillAtAnyMoment) {
  constexpr int kEntries = 40;
  std::string description = R"({"startup_entries": [)";
  for (int i = 0; i < kEntries; ++i) {
    description += (i ? "," : "") + std::string(R"({"name": "App)") + std::to_string(i) + "\"}";
  }
  description += "]}";

  for (int kill_after = 0; kill_after < kEntries; ++kill_after) {
    fs::remove(file_);
    ASSERT_TRUE(SimulatedPlatform::with_state_file(file_, description));

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      auto platform = SimulatedPlatform::with_state_file(file_);
      if (!platform) _exit(2);
      for (int i = 0; i < kEntries; ++i) {
        if (!(*platform)->set_startup_enabled("HKCU:Run:App" + std::to_string(i), false)) _exit(3);
        char done = 1;
        if (write(fds[1], &done, 1) != 1) _exit(4);
      }
      _exit(0);
    }
    close(fds[1]);
    int completed = 0;
    char done;
    while (completed < kill_after && read(fds[0], &done, 1) == 1) ++completed;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Calls that finished after the last report may show too.
    while (read(fds[0], &done, 1) == 1) ++completed;
    close(fds[0]);
    ASSERT_GE(completed, kill_after);

    auto after = SimulatedPlatform::with_state_file(file_);
    ASSERT_TRUE(after) << "killed after " << kill_after << ": " << after.error();
    auto entries = *(*after)->startup_entries();
    int off = 0;
    while (off < kEntries && !entries[off].enabled) ++off;
    EXPECT_GE(off, completed) << "killed after " << kill_after;
    // Switched off strictly in order: nothing after the first entry still on.
    for (int i = off; i < kEntries; ++i) EXPECT_TRUE(entries[i].enabled) << i;
  }
}
#endif

}  // namespace
}  // namespace tovrin::simulated
