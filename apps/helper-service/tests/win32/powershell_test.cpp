/*
 * Checks how the system tool runner starts PowerShell: the exact argument list with the UTF-8
 * output preamble ahead of the script, only the caller's added environment values, and how output
 * and exit code become a result. A second test checks that a program that does not exist yields
 * the operating system's own message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
using win::from_wide;
using win::system_error_text;

TEST(ToolRunner, PassesArgumentsAndValuesExactlyAndCapturesBothOutputs) {
  // The stand-in in the system folder (placed there by the test set-up) is the one started.
  TempDir tools;
  // Get-Fine exits 0 with text on both streams, and Get-Broken exits 1 with stderr padded by
  // blanks and a CRLF, which the expected error shows trimmed away.
  write_file(
      tools.path() / "powershell.json",
      R"({"rules":[{"match":"Get-Fine","stdout":"[\"Wi-Fi\"]\r\n","stderr":"note","exit":0},)"
      R"({"match":"Get-Broken","stdout":"{}","stderr":"  It broke.\r\n","exit":1}]})");
  std::string tools_dir = from_wide(tools.path().wstring());
  win::SystemToolRunner runner;
  Tools ps{runner, win::powershell_program(), win::system_tool("ipconfig.exe")};
  // Quotes, a blank, a UNC path ending in a backslash and an $env reference must all reach
  // -Command unchanged.
  std::string script = "Get-Fine \"a b\" 'c' \\\\server\\share\\ $env:QVR_ADAPTER";
  auto out = run_script(ps, script,
                        {{"QVR_ADAPTER", "Бездротова мережа"}, {"TOVRIN_FAKE_TOOLS", tools_dir}});
  ASSERT_TRUE(out) << out.error().display();
  EXPECT_EQ(*out, "[\"Wi-Fi\"]\r\n");

  auto failed = run_script(ps, "Get-Broken", {{"TOVRIN_FAKE_TOOLS", tools_dir}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), core::PlatformError::os("It broke."));

  auto log = read_file(tools.path() / "powershell.log");
  // Only the first log line, from the Get-Fine run, is read, and its members are taken by
  // position: arguments, environment, program.
  auto first = protocol::read_json(log.substr(0, log.find('\n')));
  ASSERT_TRUE(first) << log;
  std::vector<std::string> args;
  for (const auto& a : first->object.at(0).value.array) args.push_back(a.string);
  EXPECT_EQ(args,
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                      "-Command", std::string(base::kUtf8Output) + script}));
  const auto& env = first->object.at(1).value.object;
  ASSERT_EQ(env.size(), 1u);
  EXPECT_EQ(env[0].key, "QVR_ADAPTER");
  EXPECT_EQ(env[0].value.string, "Бездротова мережа");
  EXPECT_EQ(first->object.at(2).value.string, win::powershell_program());
}

TEST(ToolRunner, AProgramThatCannotBeFoundGivesTheSystemsText) {
  win::SystemToolRunner runner;
  auto run = runner.run({win::system_tool("tovrin-no-such-tool.exe"), {}, {}});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), system_error_text(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(run.error().ends_with(" (os error 2)")) << run.error();
}

}  // namespace
}  // namespace tovrin::service
