// PowerShell scripts, with the fake console tool standing in for PowerShell at its real path.
#include <gtest/gtest.h>

#include "probe_rows.hpp"
#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Json;
using testing::FakeTools;
using testing::ScratchKey;

// Each probe's own script, answered by the fake powershell.exe.
Json rules_for(std::initializer_list<std::pair<std::string_view, std::string>> answers) {
  // Each rule answers a script it matches with the given output and exit 0; any other script gets
  // "unexpected script" and exit 1, so a probe that runs the wrong script fails.
  Json rules = Json::array();
  for (const auto& [match, out] : answers) {
    rules.push_back({{"match", std::string(match)}, {"stdout", out}, {"exit", 0}});
  }
  return {{"rules", rules}, {"default", {{"stderr", "unexpected script"}, {"exit", 1}}}};
}

TEST(Probes, EachProbeRunsItsOwnScriptAndReadsItsRows) {
  FakeTools tools{L"powershell.exe"};
  tools.script("powershell",
               rules_for({{"Get-PhysicalDisk", R"([{"name":"Disk 0","health":"Warning"}])"},
                          {"Microsoft.Update.AutoUpdate", "{\"days\":41}\r\n"},
                          {"Get-MpComputerStatus",
                           R"({"enabled":true,"realtime":false,"age":2,"others":["Avast"]})"}}));
  // Built without tools.options(): the fake already sits at PowerShell's real path in the test
  // prefix.
  WindowsPlatform platform;
  EXPECT_EQ(platform.physical_disks(),
            (std::vector<core::PhysicalDisk>{{"Disk 0", core::DiskHealth::failing}}));
  EXPECT_EQ(platform.update_status()->days, 41u);
  EXPECT_EQ(platform.security_status(), (core::SecurityStatus{true, false, 2u, {"Avast"}}));
  auto runs = tools.runs("powershell");
  ASSERT_EQ(runs.size(), 3u);
  // Argument 5 is the UTF-8 output prefix followed by the probe's own script, so the three runs,
  // in call order, prove each probe ran its own script.
  EXPECT_EQ(runs[0]["args"][5], std::string(base::kUtf8Output) + std::string(kPhysicalDisksScript));
  EXPECT_EQ(runs[1]["args"][5], std::string(base::kUtf8Output) + std::string(kUpdateScript));
  EXPECT_EQ(runs[2]["args"][5], std::string(base::kUtf8Output) + std::string(kSecurityScript));
}

TEST(Probes, UpdateStatusNeverFailsAndReadsTheRestartKey) {
  ScratchKey reboot(HKEY_LOCAL_MACHINE,
                    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto "
                    L"Update\\RebootRequired");
  FakeTools tools{L"powershell.exe"};
  WindowsPlatform platform;

  tools.answer("powershell", "");  // exit 0, nothing written
  // Empty output with exit 0 still gives an update status (no day count, no restart), while the
  // other two probes fail on it.
  EXPECT_EQ(platform.update_status(), (core::UpdateStatus{std::nullopt, false}));
  EXPECT_FALSE(platform.physical_disks());
  EXPECT_FALSE(platform.security_status());

  reboot.create();  // present but empty
  tools.answer("powershell", R"({"days":12.5})");
  // Once the key exists, even empty, a restart is reported; a fractional count (12.5) and an exit
  // of 1 each drop the day count without failing the call.
  EXPECT_EQ(platform.update_status(), (core::UpdateStatus{std::nullopt, true}));
  tools.answer("powershell", R"({"days":3})", "boom", 1);
  EXPECT_EQ(platform.update_status(), (core::UpdateStatus{std::nullopt, true}));
}

TEST(Probes, ANonZeroExitGivesTheTrimmedErrorStreamEvenWithGoodOutput) {
  FakeTools tools{L"powershell.exe"};
  // Exit 1 outweighs the valid "[]": the fault is the error stream with its leading and trailing
  // blanks and line breaks trimmed, its non-ASCII text kept.
  tools.answer("powershell", "[]", "\r\n  Get-PhysicalDisk : Доступ заборонено\r\n", 1);
  WindowsPlatform platform;
  EXPECT_EQ(platform.physical_disks(),
            std::unexpected(core::PlatformError::os("Get-PhysicalDisk : Доступ заборонено")));
}

TEST(Probes, UptimeIsTheTickCountInWholeSeconds) {
  WindowsPlatform platform;
  // Uptime is read between two tick counts in whole seconds, so it must fall between them.
  auto before = GetTickCount64() / 1000;
  auto uptime = platform.uptime_secs();
  ASSERT_TRUE(uptime);
  EXPECT_GE(*uptime, before);
  EXPECT_LE(*uptime, GetTickCount64() / 1000);
}

}  // namespace
}  // namespace tovrin::platform_windows
