// System commands (restart, DNS cache, proxy switch, Defender scan), with fake tools standing in
// for the system's.
#include <gtest/gtest.h>

#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Json;
using core::PlatformError;
using test_support::ScopedEnv;
using test_support::TempDir;
using testing::FakeTools;
using testing::ScratchKey;

// Both commands pass on exit code 0 and fail on codes 1190 and 1, but each words its fault
// differently: restart says "shutdown exited with exit code", the DNS flush says "ipconfig
// /flushdns: exit code".
TEST(SystemCommands, RestartAndFlushJudgeTheExitCode) {
  FakeTools tools{L"shutdown.exe", L"ipconfig.exe"};
  WindowsPlatform platform{tools.options()};
  tools.answer("shutdown", "", "", 0);
  tools.answer("ipconfig", "", "", 0);
  EXPECT_TRUE(platform.restart_computer());
  EXPECT_TRUE(platform.flush_dns());
  // The fake tool logs each run as JSON with its arguments, so the exact command line the platform
  // builds can be compared.
  EXPECT_EQ(tools.runs("shutdown")[0]["args"], (Json{"/r", "/t", "0"}));
  EXPECT_EQ(tools.runs("ipconfig")[0]["args"], (Json{"/flushdns"}));
  // asked() keeps programs as the platform named them, before redirection, so this proves both
  // tools are asked for by their absolute path in the system folders, in call order.
  EXPECT_EQ(tools.asked(), (std::vector<std::string>{win::system_tool("shutdown.exe"),
                                                     win::system_tool("ipconfig.exe")}));

  tools.answer("shutdown", "", "", 1190);
  tools.answer("ipconfig", "", "", 1);
  EXPECT_EQ(platform.restart_computer(),
            std::unexpected(PlatformError::os("shutdown exited with exit code: 1190")));
  EXPECT_EQ(platform.flush_dns(),
            std::unexpected(PlatformError::os("ipconfig /flushdns: exit code: 1")));
}

// path_ is declared before settings_ so that it is built first; ScratchKey then moves the real
// Internet Settings key aside, each test starts with the key missing, and the key is put back
// afterwards.
class ProxySwitch : public ::testing::Test {
 protected:
  const std::wstring path_ = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  ScratchKey settings_{HKEY_CURRENT_USER, path_};
  WindowsPlatform platform_;
};

TEST_F(ProxySwitch, WritesADwordThatTheStatusReadsBack) {
  settings_.create();
  ASSERT_TRUE(platform_.set_proxy_enabled(false));
  DWORD type = 0;
  // A REG_DWORD of 0 reads back as four zero bytes; 1 reads back little-endian as 01 00 00 00.
  EXPECT_EQ(settings_.raw(L"ProxyEnable", &type), std::string(4, '\0'));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  ASSERT_TRUE(platform_.set_proxy_enabled(true));
  EXPECT_EQ(settings_.raw(L"ProxyEnable"), std::string("\x01\0\0\0", 4));
}

// With the key absent the platform refuses instead of creating it: error 2 is the Windows
// file-not-found code, and the key is still missing afterwards.
TEST_F(ProxySwitch, AMissingSettingsKeyIsNotCreated) {
  auto result = platform_.set_proxy_enabled(false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), PlatformError::Kind::Os);
  EXPECT_TRUE(result.error().detail().ends_with(" (os error 2)")) << result.error().detail();
  EXPECT_FALSE(settings_.exists());
}

// The scanner is looked for only in Defender's folder under the machine's Program Files: the
// stand-in goes there, in the test prefix, for the length of one test.
class DefenderScan : public ::testing::Test {
 protected:
  void TearDown() override {
    // Errors go to ec, so teardown never throws when a test never installed the scanner.
    std::error_code ec;
    testing::fs::remove_all(scanner_, ec);
    testing::fs::remove(scanner_.parent_path(), ec);  // only when nothing else is in it
  }
  void install_scanner() {
    testing::fs::create_directories(scanner_.parent_path());
    testing::fs::copy_file(FakeTools::tool(), scanner_,
                           testing::fs::copy_options::overwrite_existing);
  }
  testing::fs::path scanner_{win::to_wide(win::defender_scanner_program())};
  // No tool names are given, so nothing is redirected and the platform starts scanner_ itself,
  // which is a copy of the fake.
  FakeTools tools_{};
  WindowsPlatform platform_{tools_.options()};
};

TEST_F(DefenderScan, ExitCodesMeanCleanThreatsOrFailure) {
  install_scanner();
  // 0 means no threats and 2 means threats found; other codes are faults, with 1 written in
  // decimal and 0x80508023 in hex, the cast giving a negative value with the same 32 bits.
  const std::pair<long, std::variant<bool, std::string>> cases[] = {
      {0, false},
      {2, true},
      {1, std::string("MpCmdRun: exit code: 1")},
      {static_cast<int>(0x80508023u), std::string("MpCmdRun: exit code: 0x80508023")},
  };
  for (const auto& [code, want] : cases) {
    tools_.answer("MpCmdRun", "", "", code);
    auto got = platform_.defender_quick_scan();
    if (std::holds_alternative<bool>(want)) {
      EXPECT_EQ(got, std::get<bool>(want)) << code;
    } else {
      EXPECT_EQ(got, std::unexpected(PlatformError::os(std::get<std::string>(want)))) << code;
    }
  }
  EXPECT_EQ(tools_.runs("MpCmdRun")[0]["args"], (Json{"-Scan", "-ScanType", "1"}));
  EXPECT_EQ(tools_.asked().at(0), win::defender_scanner_program());
}

// Every case gives not_supported: no file, a folder at the scanner's path, and a scanner found
// only through a moved ProgramFiles variable; the last check proves nothing ran.
TEST_F(DefenderScan, NoScannerFileIsNotSupported) {
  EXPECT_EQ(platform_.defender_quick_scan(), std::unexpected(PlatformError::not_supported()));
  testing::fs::create_directories(scanner_);  // a folder by that name
  EXPECT_EQ(platform_.defender_quick_scan(), std::unexpected(PlatformError::not_supported()));
  // A scanner in a folder that ProgramFiles names instead is never looked for.
  TempDir elsewhere;
  testing::fs::create_directories(elsewhere.path() / "Windows Defender");
  testing::fs::copy_file(FakeTools::tool(), elsewhere.path() / "Windows Defender" / "MpCmdRun.exe");
  ScopedEnv moved("ProgramFiles", elsewhere.path().string());
  EXPECT_EQ(platform_.defender_quick_scan(), std::unexpected(PlatformError::not_supported()));
  EXPECT_TRUE(tools_.runs("MpCmdRun").empty());
}

}  // namespace
}  // namespace tovrin::platform_windows
