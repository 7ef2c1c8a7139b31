// tovrin-service.exe's start: it is also the installer, run elevated from a download folder, so
// no DLL of a system name beside it is ever loaded.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "tovrin/testing/pe_imports.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

std::string utf8(const fs::path& p) {
  return win::from_wide(p.wstring());
}

fs::path own_folder() {
  return fs::path(win::own_executable_path()).parent_path();
}

TEST(DllSearch, APlantedSystemDllBesideTheInstallerIsNotLoaded) {
  TempDir download;
  const fs::path marker = download.path() / "planted.txt";
  fs::copy_file(TOVRIN_PLANTED_DLL, download.path() / "iphlpapi.dll");
  fs::copy_file(own_folder() / "tovrin-service.exe", download.path() / "tovrin-service.exe");
  fs::copy_file(TOVRIN_STATIC_IMPORT_PROBE, download.path() / "probe.exe");
  win::SystemToolRunner runner;
  const std::vector<std::pair<std::string, std::string>> env = {
      {"TOVRIN_PLANTED_MARKER", utf8(marker)}};

  // A program that imports it at load time gets the planted copy: this Wine would load it.
  auto probe = runner.run({utf8(download.path() / "probe.exe"), {}, env});
  ASSERT_TRUE(probe) << probe.error();
  ASSERT_TRUE(fs::exists(marker)) << "the planted DLL was not loaded by a load-time import";
  fs::remove(marker);

  auto installer = runner.run({utf8(download.path() / "tovrin-service.exe"), {"Install"}, env});
  ASSERT_TRUE(installer) << installer.error();
  EXPECT_EQ(installer->exit_code, 2u) << installer->err;
  EXPECT_FALSE(fs::exists(marker)) << test_support::read_file(marker);
}

// Every DLL the program imports at load time is one Windows loads from System32 whatever the
// search order; the others are delay-loaded, after main() has restricted the search.
TEST(DllSearch, TheServiceImportsOnlyKnownDllsAtLoadTime) {
  auto imports = test_support::load_time_imports(own_folder() / "tovrin-service.exe");
  ASSERT_TRUE(imports);
  EXPECT_FALSE(imports->empty());
  for (const auto& dll : *imports) EXPECT_TRUE(test_support::is_known_dll(dll)) << dll;
}

}  // namespace
}  // namespace tovrin::service
