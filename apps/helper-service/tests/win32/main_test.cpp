// tovrin-service.exe's start: it is also the installer, run elevated from a download folder, so
// no DLL of a system name beside it is ever loaded, neither while it installs nor when the
// installed service calls into a DLL it imports on first call.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pipe_server.hpp"
#include "program_folder.hpp"
#include "tovrin/testing/pe_imports.hpp"
#include "tovrin/testing/planted_dlls.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/child_process.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

using test::own_folder;
using test::service_process;
using test::utf8;

TEST(DllSearch, PlantedSystemDllsBesideTheInstallerAndTheServiceAreNeverLoaded) {
  TempDir download;
  test_support::plant_dlls(TOVRIN_PLANTED_DLLS, download.path(), {L"iphlpapi"});
  fs::copy_file(own_folder() / "tovrin-service.exe", download.path() / "tovrin-service.exe");
  fs::copy_file(own_folder() / "service_pipe_probe.exe", download.path() / "tovrin-app.exe");
  fs::copy_file(TOVRIN_STATIC_IMPORT_PROBE, download.path() / "probe.exe");
  test_support::PreferFoundDlls prefer({L"probe.exe", L"tovrin-service.exe"}, {L"iphlpapi"});
  win::SystemToolRunner runner;

  // A program that imports it at load time gets the planted copy: this Wine would load it.
  auto probe = runner.run({utf8(download.path() / "probe.exe"), {}, {}});
  ASSERT_TRUE(probe) << probe.error();
  ASSERT_EQ(test_support::planted_reports(download.path()),
            "iphlpapi.dll " + utf8(download.path() / "probe.exe") + "\n")
      << "the planted DLL was not loaded by a load-time import";
  fs::remove(download.path() / "planted.txt");

  // The installed service's folder holds one too (as if someone could write there), so its own
  // first call into iphlpapi.dll shows where its search looks.
  test::InstallationFolder installation;
  const fs::path& dir = installation.path();
  ASSERT_FALSE(dir.empty()) << "ProgramFiles is not set";
  fs::create_directories(dir);
  test_support::plant_dlls(TOVRIN_PLANTED_DLLS, dir, {L"iphlpapi"});

  auto cli = [&](const char* command) {
    auto ran = runner.run({utf8(download.path() / "tovrin-service.exe"), {command}, {}});
    EXPECT_TRUE(ran) << ran.error();
    return ran.value_or(base::ToolOutput{99, "", ""});
  };
  auto installed = cli("install");
  ASSERT_EQ(installed.exit_code, 0u) << installed.err;

  // A renewal reads the adapters' addresses through iphlpapi.dll, imported on first call.
  const fs::path request = download.path() / "request.txt";
  std::ofstream(request, std::ios::binary) << "{\"op\":\"renew_ip\"}\n";
  auto renewed = runner.run(
      {utf8(dir / "tovrin-app.exe"), {win::from_wide(pipe_name()), "send", utf8(request)}, {}});
  ASSERT_TRUE(renewed) << renewed.error();
  EXPECT_TRUE(renewed->out.starts_with("{\"status\":")) << renewed->out;
  const DWORD pid = service_process();
  ASSERT_NE(pid, 0u);
  const fs::path iphlpapi = test_support::loaded_module(pid, L"iphlpapi.dll");
  EXPECT_TRUE(test_support::in_system_folder(iphlpapi)) << utf8(iphlpapi);

  auto removed = cli("uninstall");
  EXPECT_EQ(removed.exit_code, 0u) << removed.err;
  EXPECT_EQ(test_support::planted_reports(download.path()), "");
  EXPECT_EQ(test_support::planted_reports(dir), "");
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
