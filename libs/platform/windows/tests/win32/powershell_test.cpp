// PowerShell scripts, with the fake console tool standing in for PowerShell at its real path.
#include <gtest/gtest.h>

#include "powershell.hpp"
#include "support.hpp"
#include "tovrin/win/system_paths.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Json;
using core::PlatformError;
using testing::FakeTools;

// The script, spaces and quotes included, must reach PowerShell as one -Command argument behind
// kUtf8Output, after the fixed switches, with the program run from powershell_program().
TEST(PowerShell, TheScriptIsOneArgumentAfterTheFixedSwitches) {
  FakeTools tools{L"powershell.exe"};
  tools.answer("powershell", "[]");
  win::SystemToolRunner runner;
  auto out = run_script(runner, "Write-Output 'a b'; \"quoted\"");
  ASSERT_TRUE(out) << out.error().display();
  auto runs = tools.runs("powershell");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["args"],
            (Json{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                  std::string(base::kUtf8Output) + "Write-Output 'a b'; \"quoted\""}));
  EXPECT_EQ(runs[0]["path"], win::powershell_program());
}

// Although stdout holds parseable "[]", exit code 1 makes the result an Os error whose text is
// stderr with the blanks and CR LF on both ends trimmed; the non-ASCII text comes through
// unchanged.
TEST(PowerShell, ANonZeroExitGivesTheTrimmedErrorStreamEvenWithGoodOutput) {
  FakeTools tools{L"powershell.exe"};
  tools.answer("powershell", "[]", "\r\n  Get-PhysicalDisk : Доступ заборонено\r\n", 1);
  WindowsPlatform platform;
  EXPECT_EQ(platform.physical_disks(),
            std::unexpected(PlatformError::os("Get-PhysicalDisk : Доступ заборонено")));
}

}  // namespace
}  // namespace tovrin::platform_windows
