// Settings pages and websites, with a fake explorer.exe and browsers standing in for the system's.
#include <gtest/gtest.h>

#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/win/system_paths.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Json;
using core::PlatformError;
using test_support::TempDir;
using testing::FakeTools;
using testing::ScratchKey;

// Fake explorer.exe plus scratch App Paths keys for chrome.exe in both hives and msedge.exe in
// HKLM; tools_ is declared before platform_, so platform_ is built from the fake's options.
class Pages : public ::testing::Test {
 protected:
  static std::wstring app_paths(const wchar_t* program) {
    return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
  }
  FakeTools tools_{L"explorer.exe"};
  ScratchKey user_chrome_{HKEY_CURRENT_USER, app_paths(L"chrome.exe")};
  ScratchKey machine_chrome_{HKEY_LOCAL_MACHINE, app_paths(L"chrome.exe")};
  ScratchKey machine_edge_{HKEY_LOCAL_MACHINE, app_paths(L"msedge.exe")};
  TempDir browsers_;
  WindowsPlatform platform_{tools_.options()};

  // Copies the fake tool to name.exe in the temporary folder, so a browser started from that path
  // is recorded under that name; returns the full path.
  std::string browser_copy(const std::string& name) const {
    auto path = browsers_.path() / (name + ".exe");
    testing::fs::copy_file(FakeTools::tool(), path, testing::fs::copy_options::overwrite_existing);
    return path.string();
  }
};

// A settings page and a website each reach explorer as one argument, and asked() shows explorer
// started from its system path both times.
TEST_F(Pages, SettingsPagesAndSitesGoToExplorer) {
  tools_.answer("explorer", "");
  ASSERT_TRUE(platform_.open_system_page(core::SystemPage::windows_security));
  ASSERT_EQ(tools_.wait_for_runs("explorer", 1).size(), 1u);
  ASSERT_TRUE(platform_.open_website(core::Site::crystaldiskinfo));
  auto runs = tools_.wait_for_runs("explorer", 2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]["args"], (Json{"windowsdefender:"}));
  EXPECT_EQ(runs[1]["args"], (Json{"https://crystalmark.info/en/software/crystaldiskinfo/"}));
  EXPECT_EQ(tools_.asked(),
            (std::vector<std::string>{win::explorer_program(), win::explorer_program()}));
}

TEST_F(Pages, BrowserPagesUseTheUsersAppPathsFirstUnquoted) {
  std::string user = browser_copy("user-chrome");
  std::string machine = browser_copy("machine-chrome");
  tools_.answer("user-chrome", "");
  tools_.answer("machine-chrome", "");
  // The machine key's default value names the browser, while the user key has only a "Path" value
  // and no default, so the user key is passed over and the machine browser starts.
  machine_chrome_.text(L"", std::wstring(machine.begin(), machine.end()));
  user_chrome_.text(L"Path", L"no default value here");
  ASSERT_TRUE(platform_.open_system_page(core::SystemPage::chrome_search));
  EXPECT_EQ(tools_.wait_for_runs("machine-chrome", 1).at(0)["args"],
            (Json{"chrome://settings/search"}));

  // Once the user key has a quoted default value, the quotes are stripped and the user's browser
  // wins over the machine's.
  user_chrome_.text(L"", L"\"" + std::wstring(user.begin(), user.end()) + L"\"");
  ASSERT_TRUE(platform_.open_system_page(core::SystemPage::chrome_extensions));
  EXPECT_EQ(tools_.wait_for_runs("user-chrome", 1).at(0)["args"], (Json{"chrome://extensions"}));
}

TEST_F(Pages, AMissingOrUnstartableBrowserFails) {
  // With no chrome.exe App Paths key in either hive, the error is not_found naming the program.
  EXPECT_EQ(platform_.open_system_page(core::SystemPage::chrome_extensions),
            std::unexpected(PlatformError::not_found("chrome.exe")));
  // A REG_EXPAND_SZ path holding an environment variable is found, but starting it gives an Os
  // error rather than not_found.
  machine_edge_.text(L"", L"%ProgramFiles%\\Edge\\msedge.exe", REG_EXPAND_SZ);
  auto unexpanded = platform_.open_system_page(core::SystemPage::edge_search);
  ASSERT_FALSE(unexpanded);
  EXPECT_EQ(unexpanded.error().kind(), PlatformError::Kind::Os);
}

}  // namespace
}  // namespace tovrin::platform_windows
