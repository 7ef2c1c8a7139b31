#include <gtest/gtest.h>

#include "support.hpp"
#include "tools.hpp"

namespace tovrin::service {
namespace {

using test::FakeToolRunner;

TEST(PowerShell, CommandLineValuesAndFailures) {
  FakeToolRunner runner;
  runner.on("Get-Thing", "out\n", 0, "warning");
  auto ok = run_script(runner.tools(), "Get-Thing", {{"QVR_ADAPTER", "Wi-Fi"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "out\n");
  const auto& call = runner.calls.at(0);
  EXPECT_EQ(call.program, FakeToolRunner::kPowerShell);
  EXPECT_EQ(call.deadline, base::deadlines::powershell);
  EXPECT_EQ(call.args,
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                      "-Command", std::string(base::kUtf8Output) + "Get-Thing"}));
  EXPECT_EQ(call.env, (base::ScriptValues{{"QVR_ADAPTER", "Wi-Fi"}}));

  runner.on("Fails", "{\"valid\":true}", 1,
            "  \r\nEnable-NetAdapter : No MSFT_NetAdapter objects found\r\n\xFF\r\n");
  auto failed = run_script(runner.tools(), "Fails", {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(
      failed.error(),
      PlatformError::os("Enable-NetAdapter : No MSFT_NetAdapter objects found\r\n\xEF\xBF\xBD"));

  runner.on("Silent", "", 0x80070005u, "");
  EXPECT_EQ(run_script(runner.tools(), "Silent", {}).error(), PlatformError::os(""));

  runner.rules.push_back({"NoTool", {}, {}, "File not found. (os error 2)"});
  EXPECT_EQ(run_script(runner.tools(), "NoTool", {}).error(),
            PlatformError::os("File not found. (os error 2)"));
}

}  // namespace
}  // namespace tovrin::service
