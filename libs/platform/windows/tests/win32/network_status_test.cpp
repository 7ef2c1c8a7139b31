// PowerShell scripts, with the fake console tool standing in for PowerShell at its real path.
#include <gtest/gtest.h>

#include "network_rows.hpp"
#include "support.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Json;
using core::PlatformError;
using testing::FakeTools;
using testing::ScratchKey;

class NetworkStatusTest : public ::testing::Test {
 protected:
  // Scratch HKCU Internet Settings key; the tests write its ProxyEnable value to drive
  // proxy_enabled.
  ScratchKey proxy_{HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"};
  FakeTools tools_{L"powershell.exe"};
  // Read through the lambda on each network_status() call, so setting it after construction
  // changes later snapshots.
  bool radio_off_ = false;
  // Declared after proxy_ and tools_, so both exist before the platform is built.
  WindowsPlatform platform_{
      WindowsPlatformOptions{.wifi_radio_off = [this] { return radio_off_; }}};
};

TEST_F(NetworkStatusTest, AdaptersVpnAndProxyFromOneSnapshot) {
  // The whole snapshot comes from one PowerShell JSON reply; the "Not Present" adapter is expected
  // to be dropped, leaving one adapter.
  tools_.answer(
      "powershell",
      R"({"adapters":[{"name":"Бездротова мережа","wifi":true,"status":"Up","ip":"192.168.1.20",
                     "gateway":"192.168.1.1","dns":"10.0.0.53 fe80::1,10.0.0.54"},
                    {"name":"Old","wifi":false,"status":"Not Present","dns":null}],"vpn":true})");
  proxy_.number(L"ProxyEnable", 1);
  auto status = platform_.network_status();
  ASSERT_TRUE(status) << status.error().display();
  ASSERT_EQ(status->adapters.size(), 1u);
  EXPECT_TRUE(status->adapters[0].usable);
  EXPECT_EQ(status->adapters[0].gateway, (base::Ipv4{{192, 168, 1, 1}}));
  // Read as UTF-8, and the static servers as the helper service reads them.
  EXPECT_EQ(status->adapters[0].name, "Бездротова мережа");
  // The dns text mixes space and comma separators and holds an IPv6 address; only the two IPv4
  // servers come back, in their order.
  EXPECT_EQ(status->adapters[0].dns_servers,
            (std::vector<base::Ipv4>{{{10, 0, 0, 53}}, {{10, 0, 0, 54}}}));
  EXPECT_TRUE(status->vpn);
  EXPECT_TRUE(status->proxy_enabled);
  // Index 5 is the -Command argument after the fixed switches, so the network script goes in whole
  // behind the UTF-8 output prefix.
  EXPECT_EQ(tools_.runs("powershell")[0]["args"][5],
            std::string(base::kUtf8Output) + std::string(kNetworkScript));

  // With the Wi-Fi radio reported off, the same Up Wi-Fi adapter is no longer usable.
  radio_off_ = true;
  EXPECT_FALSE(platform_.network_status()->adapters[0].usable);
}

TEST_F(NetworkStatusTest, ProxyIsOnOnlyForTheNumberOne) {
  tools_.answer("powershell", R"({"adapters":[],"vpn":false})");
  // Big-endian data for one, and eight bytes stored under REG_DWORD, check that the value's type
  // and size count, not just its first byte.
  const std::uint8_t big_endian_one[4] = {0, 0, 0, 1};
  const std::uint8_t eight_bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::function<void()> write;
    bool on;
  };
  // Only a DWORD equal to one, little- or big-endian, turns the proxy on; a missing value, two,
  // the text "1" and an eight-byte DWORD all read as off.
  const Case cases[] = {
      {"missing", [] {}, false},
      {"one", [&] { proxy_.number(L"ProxyEnable", 1); }, true},
      {"two", [&] { proxy_.number(L"ProxyEnable", 2); }, false},
      {"big endian one",
       [&] { proxy_.set(L"ProxyEnable", REG_DWORD_BIG_ENDIAN, big_endian_one, 4); }, true},
      {"text", [&] { proxy_.text(L"ProxyEnable", L"1"); }, false},
      {"qword-sized dword", [&] { proxy_.set(L"ProxyEnable", REG_DWORD, eight_bytes, 8); }, false},
  };
  for (const auto& c : cases) {
    // Deleting the whole key before each case keeps the previous case's value from leaking in; the
    // "missing" case relies on it.
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    c.write();
    EXPECT_EQ(platform_.network_status()->proxy_enabled, c.on) << c.what;
  }
}

TEST_F(NetworkStatusTest, TheWlanServiceIsAskedByDefault) {
  // Wine's WLAN service knows no interface: no radio is off, so Wi-Fi stays usable.
  tools_.answer("powershell",
                R"({"adapters":[{"name":"Wi-Fi","wifi":true,"status":"Up"}],"vpn":false})");
  // Built without options, so the default Wi-Fi radio check runs instead of the fixture's lambda.
  WindowsPlatform platform;
  auto status = platform.network_status();
  ASSERT_TRUE(status) << status.error().display();
  EXPECT_TRUE(status->adapters.at(0).usable);
}

TEST_F(NetworkStatusTest, AFailingScriptFailsTheSnapshot) {
  // A reply without the "vpn" field is an Os error, not a snapshot with a default.
  tools_.answer("powershell", R"({"adapters":[]})");
  auto missing_vpn = platform_.network_status();
  ASSERT_FALSE(missing_vpn);
  EXPECT_EQ(missing_vpn.error().kind(), PlatformError::Kind::Os);
  // A non-zero exit with empty output gives an Os error holding stderr with its trailing CR LF
  // removed.
  tools_.answer("powershell", "", "Get-NetAdapter: not found\r\n", 1);
  EXPECT_EQ(platform_.network_status(),
            std::unexpected(PlatformError::os("Get-NetAdapter: not found")));
}

}  // namespace
}  // namespace tovrin::platform_windows
