// Starting tools: absolute paths only, exact arguments and values, both streams drained, and the
// deadline that ends a hanging tool together with everything it started.
#include <gtest/gtest.h>

#include "fake_tool_folder.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/powershell.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::win {
namespace {

using namespace std::chrono_literals;
using base::Json;
using test_support::FakeToolFolder;
using test_support::process_ended;

class ChildProcess : public ::testing::Test {
 protected:
  FakeToolFolder tools_;
  test_support::TempDir bin_;
  SystemToolRunner runner_;

  std::string tool(const std::string& name) const {
    return tools_.place(bin_.path() / (name + ".exe"));
  }
};

TEST_F(ChildProcess, ArgumentsAndValuesArriveExactlyAndBothStreamsAreDrained) {
  auto program = tool("tovrin-echo");
  std::string big_err(1 << 20, 'e');
  std::string big_out(300000, 'o');
  tools_.answer("tovrin-echo", big_out, big_err, static_cast<long>(0xC0000005u));
  const std::vector<std::string> args{"plain", "two words", "say \"hi\"", "C:\\dir with space\\",
                                      "",      "Кава"};
  auto run = runner_.run({program, args, {{"QVR_ADAPTER", "Бездротова мережа"}}, 60s});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_code, 0xC0000005u);
  EXPECT_EQ(run->out, big_out);
  EXPECT_EQ(run->err, big_err);
  auto runs = tools_.runs("tovrin-echo");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["args"],
            (Json{"plain", "two words", "say \"hi\"", "C:\\dir with space\\", "", "Кава"}));
  EXPECT_EQ(runs[0]["env"], (Json{{"QVR_ADAPTER", "Бездротова мережа"}}));

  // Without values nothing is added; with our own standard handles only the exit code counts.
  tools_.answer("tovrin-echo", "ignored", "", 3);
  auto inherited = runner_.run({program, {}, {}, 60s, base::Streams::inherited});
  ASSERT_TRUE(inherited) << inherited.error();
  EXPECT_EQ(inherited->exit_code, 3u);
  EXPECT_EQ(inherited->out, "");
  EXPECT_EQ(tools_.runs("tovrin-echo").at(1)["env"], Json::object());
}

// A tool that floods a stream costs the capture limit, not what it writes: the rest is read,
// counted and dropped, and the tool is never blocked on a full pipe.
TEST_F(ChildProcess, AFloodedStreamKeepsOnlyItsFirstMebibyte) {
  auto program = tool("tovrin-flood");
  // Sixteen times the limit, in 1 KiB writes: the reader keeps draining long after it stops
  // keeping, and the other stream (far more than a pipe's buffer) still arrives whole.
  const std::string kibibyte(1024, 'e');
  constexpr std::size_t kWrites = 16 * 1024;
  tools_.script("tovrin-flood",
                {{"default", {{"stdout", "[]"}, {"stderr", kibibyte}, {"repeat", kWrites}}}});
  auto run = runner_.run({program, {}, {}, 120s});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->err.size(), base::kCaptureLimit);
  EXPECT_EQ(run->err_dropped, kWrites * 1024 - base::kCaptureLimit);
  EXPECT_EQ(run->out.size(), 2 * kWrites);
  EXPECT_EQ(run->out_dropped, 0u);
}

TEST_F(ChildProcess, OnlyAnAbsolutePathIsStartedAndAMissingOneGivesTheSystemsText) {
  auto missing = runner_.run({(bin_.path() / "tovrin-no-such-tool.exe").string(), {}, {}, 60s});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), system_error_text(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(missing.error().ends_with(" (os error 2)")) << missing.error();

  // A bare or relative name would be completed from the current folder: refused, not searched.
  tool("tovrin-planted");
  tools_.answer("tovrin-planted", "");
  wchar_t old_dir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old_dir);
  SetCurrentDirectoryW(bin_.path().c_str());
  test_support::ScopedEnv path("PATH", bin_.path().string());
  for (const char* name : {"tovrin-planted.exe", "tovrin-planted", ".\\tovrin-planted.exe", ""}) {
    EXPECT_FALSE(runner_.run({name, {}, {}, 60s})) << name;
    EXPECT_FALSE(start_program(name, {})) << name;
  }
  SetCurrentDirectoryW(old_dir);
  EXPECT_TRUE(tools_.runs("tovrin-planted").empty());
}

TEST_F(ChildProcess, AHangingToolIsEndedAtItsDeadlineWithEverythingItStarted) {
  auto program = tool("tovrin-hang");
  tools_.script("tovrin-hang", {{"default", {{"hang", true}}}});
  // Long enough for Wine to start both processes on a busy machine.
  auto run = runner_.run({program, {}, {}, 6s});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), "tovrin-hang.exe did not finish within 6 seconds");
  DWORD grandchild = tools_.grandchild("tovrin-hang");
  ASSERT_NE(grandchild, 0u) << "the tool did not start its own child in time";
  EXPECT_TRUE(process_ended(grandchild));
}

TEST_F(ChildProcess, WhatAToolLeavesRunningEndsWithIt) {
  auto program = tool("tovrin-leave");
  tools_.script("tovrin-leave", {{"default", {{"leave", true}, {"stdout", "done"}, {"exit", 0}}}});
  auto run = runner_.run({program, {}, {}, 60s});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out, "done");
  DWORD grandchild = tools_.grandchild("tovrin-leave");
  ASSERT_NE(grandchild, 0u);
  EXPECT_TRUE(process_ended(grandchild));
}

// A folder first on PATH that is also the current folder, as a hostile program would arrange it.
class PlantedFolder {
 public:
  PlantedFolder() : path_("PATH", folder_.path().string() + ";" + old_path()) {
    GetCurrentDirectoryW(MAX_PATH, old_dir_);
    SetCurrentDirectoryW(folder_.path().c_str());
  }
  ~PlantedFolder() { SetCurrentDirectoryW(old_dir_); }
  const test_support::fs::path& path() const { return folder_.path(); }

 private:
  static std::string old_path() {
    auto value = environment_variable(L"PATH");
    return value ? from_wide(*value) : std::string();
  }
  test_support::TempDir folder_;
  test_support::ScopedEnv path_;
  wchar_t old_dir_[MAX_PATH] = {};
};

TEST(PlantedPrograms, AreNeverRunInPlaceOfTheSystemsOwn) {
  FakeToolFolder tools;
  PlantedFolder planted;
  // Stand-ins that log their own path when run: the same program under the system's names.
  for (const char* name : {"powershell.exe", "ipconfig.exe"}) tools.place(planted.path() / name);
  tools.answer("powershell", "from the system folder");
  tools.answer("ipconfig", "");

  SystemToolRunner runner;
  auto out = run_powershell(runner, "Get-NetAdapter");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, "from the system folder");
  auto runs = tools.runs("powershell");
  ASSERT_EQ(runs.size(), 1u);  // the stand-in the test set-up placed in the system folder
  EXPECT_EQ(runs[0]["path"], powershell_program());
  // Wine's own ipconfig.exe answers; the planted one is never started.
  EXPECT_TRUE(runner.run({system_tool("ipconfig.exe"), {"/all"}, {}, base::deadlines::ipconfig}));
  EXPECT_TRUE(tools.runs("ipconfig").empty());
}

TEST(SystemPaths, ToolsLiveInTheSystemFolders) {
  std::string system = system_folder();
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(system_tool("ipconfig.exe"), system + "\\ipconfig.exe");
  EXPECT_EQ(powershell_program(), system + "\\WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_EQ(explorer_program(), windows_folder() + "\\explorer.exe");
  // Defender's folder is the machine's, whatever ProgramFiles says in our environment.
  std::string scanner = defender_scanner_program();
  ASSERT_TRUE(scanner.ends_with("\\Windows Defender\\MpCmdRun.exe")) << scanner;
  test_support::TempDir elsewhere;
  test_support::ScopedEnv env("ProgramFiles", elsewhere.path().string());
  EXPECT_EQ(defender_scanner_program(), scanner);
}

// Records what it is asked to run and answers as told.
class RecordingRunner : public base::ToolRunner {
 public:
  base::ToolResult answer = base::ToolOutput{};
  std::vector<base::ToolCommand> calls;
  base::ToolResult run(const base::ToolCommand& command) override {
    calls.push_back(command);
    return answer;
  }
};

TEST(PowerShell, OneCommandLineWithUtf8OutputUnderItsDeadline) {
  RecordingRunner runner;
  runner.answer = base::ToolOutput{0, "[\"Wi-Fi\"]\r\n", "warning"};
  auto out = run_powershell(runner, "Get-Thing $env:QVR_ADAPTER", {{"QVR_ADAPTER", "Wi-Fi"}});
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, "[\"Wi-Fi\"]\r\n");
  ASSERT_EQ(runner.calls.size(), 1u);
  const auto& call = runner.calls[0];
  EXPECT_EQ(call.program, powershell_program());
  EXPECT_EQ(call.args,
            (std::vector<std::string>{
                "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                std::string(base::kUtf8Output) + "Get-Thing $env:QVR_ADAPTER"}));
  EXPECT_EQ(call.env, (base::ScriptValues{{"QVR_ADAPTER", "Wi-Fi"}}));
  EXPECT_EQ(call.deadline, base::deadlines::powershell);
  EXPECT_EQ(call.streams, base::Streams::captured);
}

TEST(PowerShell, FailuresGiveTheTrimmedErrorStreamOrTheRunnersText) {
  RecordingRunner runner;
  const struct {
    base::ToolResult answer;
    std::string error;
  } cases[] = {
      {base::ToolOutput{1, "[]", "\r\n  Get-PhysicalDisk : Доступ заборонено\r\n"},
       "Get-PhysicalDisk : Доступ заборонено"},
      {base::ToolOutput{1, "", ""}, ""},
      {base::ToolOutput{1, "", "bad \xFF byte"}, "bad \xEF\xBF\xBD byte"},
      {std::unexpected(std::string("powershell.exe did not finish within 120 seconds")),
       "powershell.exe did not finish within 120 seconds"},
  };
  for (const auto& c : cases) {
    runner.answer = c.answer;
    EXPECT_EQ(run_powershell(runner, "x"), std::unexpected(c.error)) << c.error;
  }
}

}  // namespace
}  // namespace tovrin::win
