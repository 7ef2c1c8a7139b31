// tovrin-service.exe's start: it is also the installer, run elevated from a download folder, so
// no DLL of a system name beside it is ever loaded.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program_folder.hpp"
#include "tovrin/testing/pe_imports.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

using test::own_folder;
using test::utf8;

// The programs the planted-DLL test starts.
constexpr const wchar_t* kPrograms[] = {L"probe.exe", L"tovrin-service.exe"};

TEST(DllSearch, APlantedSystemDllBesideTheInstallerIsNotLoaded) {
  TempDir download;
  const fs::path marker = download.path() / "planted.txt";
  fs::copy_file(TOVRIN_PLANTED_DLL, download.path() / "iphlpapi.dll");
  fs::copy_file(own_folder() / "tovrin-service.exe", download.path() / "tovrin-service.exe");
  fs::copy_file(TOVRIN_STATIC_IMPORT_PROBE, download.path() / "probe.exe");
  // Wine prefers its own iphlpapi.dll to one in the program's folder; told to prefer the one the
  // search finds (for these two programs only), it looks where Windows does.
  struct WineOverride {
    WineOverride() {
      for (const wchar_t* program : kPrograms) {
        HKEY key = nullptr;
        const std::wstring path =
            std::wstring(L"Software\\Wine\\AppDefaults\\") + program + L"\\DllOverrides";
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
          const wchar_t order[] = L"native,builtin";
          RegSetValueExW(key, L"iphlpapi", 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                         sizeof order);
          RegCloseKey(key);
        }
      }
    }
    ~WineOverride() {
      for (const wchar_t* program : kPrograms) {
        RegDeleteTreeW(HKEY_CURRENT_USER,
                       (std::wstring(L"Software\\Wine\\AppDefaults\\") + program).c_str());
      }
    }
  } wine_override;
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
