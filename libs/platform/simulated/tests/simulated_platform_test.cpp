/*
 * Exercises the operations that change a simulated PC: switching startup entries, cleaning disk
 * areas, enabling and disabling adapters, and swapping DNS servers. It also covers the fixes for
 * network faults, opening pages and running the Defender scan. Each PC comes from a JSON
 * description through simulated_pc_from, often a shared constant. Refusals are checked to leave
 * the PC as it was, by comparing query results or the describe() text from before and after.
 * Operations that need the helper service fail with needs_admin when the description says the
 * service is absent, and several operations refuse bad input before changing anything.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tovrin/base/result.hpp"
#include "tovrin/protocol/messages.hpp"
#include "tovrin/testing/simulated_pc.hpp"

namespace tovrin::simulated {
namespace {

using test_support::simulated_pc_from;

using base::Ipv4;
using core::CleanArea;
using core::PlatformError;
using core::PlatformResult;

// Looks up an entry by its full id and returns its enabled flag, or nullopt when no entry has that
// id. The value() call expects startup_entries to succeed.
std::optional<bool> enabled_of(const SimulatedPlatform& platform, std::string_view id) {
  auto entries = platform.startup_entries().value();
  for (const auto& entry : entries) {
    if (entry.id == id) return entry.enabled;
  }
  return std::nullopt;
}

// --- Startup entries -----------------------------------------------------------------------

constexpr const char* kStartupPc = R"({
  "startup_entries": [
    {"name": "Chat"},
    {"name": "Odd:Run:Name"},
    {"name": "Updater", "machine": true}
  ],
  "helper_service_installed": %s
})";

// Fills the single %s placeholder by plain string replacement, not printf formatting.
std::shared_ptr<SimulatedPlatform> startup_pc(bool helper) {
  std::string text = kStartupPc;
  text.replace(text.find("%s"), 2, helper ? "true" : "false");
  return simulated_pc_from(text);
}

// One call of set_startup_enabled(id, false) on startup_pc(helper), and the error it must return.
struct StartupCase {
  const char* id;
  bool helper;
  std::optional<PlatformError> error;  // none: the switch succeeds
};

class SetStartupEnabled : public ::testing::TestWithParam<StartupCase> {};

// A success is checked both ways, off and then on again. A failure must return exactly the
// expected error and leave the entries equal to those read before the call.
TEST_P(SetStartupEnabled, SwitchesOrFailsWithoutChange) {
  const auto& c = GetParam();
  auto platform = startup_pc(c.helper);
  auto before = *platform->startup_entries();

  auto result = platform->set_startup_enabled(c.id, false);

  if (!c.error) {
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(enabled_of(*platform, c.id), false);
    ASSERT_TRUE(platform->set_startup_enabled(c.id, true));
    EXPECT_EQ(enabled_of(*platform, c.id), true);
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), *c.error);
    EXPECT_EQ(*platform->startup_entries(), before);
  }
}

// Ids must start with exactly HKCU:Run: or HKLM:Run:, case included. An unknown HKCU value gives
// not_found naming just the value, even when the machine has an entry of that name. An HKLM id
// that is not found with the helper present, or an id without a known prefix, gives not_found
// naming the whole id. Without the helper, any HKLM id is refused with needs_admin, even one that
// does not exist. An empty HKLM value name is refused as invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetStartupEnabled,
    ::testing::Values(StartupCase{"HKCU:Run:Chat", false, std::nullopt},
                      // Split at the first ":Run:"; the value name keeps the second.
                      StartupCase{"HKCU:Run:Odd:Run:Name", false, std::nullopt},
                      StartupCase{"HKLM:Run:Updater", true, std::nullopt},
                      StartupCase{"HKCU:Run:Missing", true, PlatformError::not_found("Missing")},
                      // The user's key does not hold the machine's values, nor the other way round.
                      StartupCase{"HKCU:Run:Updater", true, PlatformError::not_found("Updater")},
                      StartupCase{"HKLM:Run:Chat", true, PlatformError::not_found("HKLM:Run:Chat")},
                      StartupCase{"hkcu:Run:Chat", true, PlatformError::not_found("hkcu:Run:Chat")},
                      StartupCase{"HKCR:Run:Chat", true, PlatformError::not_found("HKCR:Run:Chat")},
                      StartupCase{"Chat", true, PlatformError::not_found("Chat")},
                      StartupCase{"HKCU:run:Chat", true, PlatformError::not_found("HKCU:run:Chat")},
                      StartupCase{"HKLM:Run:Updater", false, PlatformError::needs_admin()},
                      StartupCase{"HKLM:Run:Missing", false, PlatformError::needs_admin()},
                      StartupCase{"HKLM:Run:", true,
                                  PlatformError::os("invalid startup entry name")}));

// The display text joins a fixed prefix with the value name only, without the HKCU:Run: part.
TEST(SetStartupEnabled, NotFoundShowsTheValueName) {
  auto result = startup_pc(true)->set_startup_enabled("HKCU:Run:Foo", false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "item not found: Foo");
}

// --- Disk areas ----------------------------------------------------------------------------

constexpr const char* kDiskPc = R"({
  "drives": [{"letter": "C:", "total_bytes": 10000, "free_bytes": 1000},
             {"letter": "D:", "total_bytes": 10000, "free_bytes": 1000, "is_system": false}],
  "clean_areas": {"user_temp": {"bytes": 300, "files": 3},
                  "browser_cache": {"bytes": 200, "files": 2},
                  "crash_dumps": {"bytes": 0, "files": 0}}
})";

// clean_area returns what it removed and leaves the area empty, so a second call returns zero. The
// freed bytes go only to the system drive: C: goes from 1000 to 1300, while D:, marked as not the
// system drive, stays at 1000.
TEST(CleanArea, DeletesWhatAreaSizeCountedAndFreesTheSystemDrive) {
  auto platform = simulated_pc_from(kDiskPc);
  EXPECT_EQ(*platform->clean_area(CleanArea::user_temp), (core::AreaSize{300, 3}));
  EXPECT_EQ(*platform->area_size(CleanArea::user_temp), (core::AreaSize{0, 0}));
  EXPECT_EQ(*platform->area_size(CleanArea::browser_cache), (core::AreaSize{200, 2}));
  EXPECT_EQ(*platform->clean_area(CleanArea::user_temp), (core::AreaSize{0, 0}));

  auto drives = *platform->drives();
  EXPECT_EQ(drives[0].free_bytes, 1300u);
  EXPECT_EQ(drives[1].free_bytes, 1000u);
}

// 90 free plus 50 freed would be 140, but free space is capped at the drive's 100 bytes.
TEST(CleanArea, FreeSpaceNeverPassesTheDriveSize) {
  auto platform =
      simulated_pc_from(R"({"drives": [{"letter": "C:", "total_bytes": 100, "free_bytes": 90}],
                         "clean_areas": {"crash_dumps": {"bytes": 50, "files": 1}}})");
  EXPECT_EQ(platform->clean_area(CleanArea::crash_dumps)->bytes, 50u);
  EXPECT_EQ(platform->drives()->at(0).free_bytes, 100u);
}

// Without a known local app data folder, every clean area and the browser profiles report
// not_supported, even though the description lists data for them.
TEST(CleanArea, UnknownAppDataFolderIsNotSupported) {
  auto platform = simulated_pc_from(R"({"local_app_data_known": false,
                         "clean_areas": {"user_temp": {"bytes": 5, "files": 1}},
                         "browser_profiles": [{"browser": "chrome"}]})");
  for (auto area : base::enum_values<CleanArea>()) {
    EXPECT_EQ(platform->area_size(area).error(), PlatformError::not_supported());
    EXPECT_EQ(platform->clean_area(area).error(), PlatformError::not_supported());
  }
  EXPECT_EQ(platform->browser_profiles().error(), PlatformError::not_supported());
}

// --- Helper-service operations --------------------------------------------------------------

TEST(HelperService, EveryPrivilegedOperationNeedsIt) {
  // The machine-wide entry, the disabled adapter and the proxy give every operation below
  // something to change.
  auto platform = simulated_pc_from(R"({
    "helper_service_installed": false,
    "startup_entries": [{"name": "Agent", "machine": true}],
    "network": {"adapters": [{"name": "Ethernet", "disabled": true}], "proxy_enabled": true}
  })");
  auto needs_admin = PlatformError::needs_admin();
  EXPECT_FALSE(platform->helper_available());
  EXPECT_EQ(platform->set_startup_enabled("HKLM:Run:Agent", false).error(), needs_admin);
  EXPECT_EQ(platform->create_restore_point().error(), needs_admin);
  EXPECT_EQ(platform->enable_adapters().error(), needs_admin);
  EXPECT_EQ(platform->disable_adapters({"Ethernet"}).error(), needs_admin);
  EXPECT_EQ(platform->renew_ip().error(), needs_admin);
  EXPECT_EQ(platform->use_public_dns().error(), needs_admin);
  EXPECT_EQ(platform->restore_dns({{"Ethernet", {}}}).error(), needs_admin);
  EXPECT_EQ(needs_admin.display(), "needs administrator rights");
  // The refused enable_adapters left the adapter disabled.
  EXPECT_TRUE(platform->network_status()->adapters[0].disabled);

  // What the user can change without administrator rights still works.
  EXPECT_TRUE(platform->set_proxy_enabled(false));
  EXPECT_TRUE(platform->flush_dns());
}

TEST(HelperService, RestorePointUnsupported) {
  auto platform = simulated_pc_from(R"({"restore_points_supported": false})");
  // A PC without restore points reports not_found naming the feature, not needs_admin.
  EXPECT_EQ(platform->create_restore_point().error(), PlatformError::not_found("restore point"));
}

constexpr const char* kAdaptersPc = R"({
  "network": {"adapters": [
    {"name": "Ethernet", "disabled": true, "ip": "192.168.1.20", "gateway": "192.168.1.1"},
    {"name": "Wi-Fi", "wired": false, "up": false},
    {"name": "Ethernet 2", "disabled": true, "up": false}
  ]}
})";

TEST(Adapters, EnableEnablesEveryDisabledAdapterInOrder) {
  auto platform = simulated_pc_from(kAdaptersPc);
  auto before = *platform->network_status();
  EXPECT_FALSE(before.adapters[0].usable);
  EXPECT_FALSE(before.adapters[0].up);
  // A disabled adapter has no IP configuration.
  EXPECT_FALSE(before.adapters[0].ip);

  // Only adapters that were disabled are named, in description order. Wi-Fi is down but not
  // disabled, so it is left out.
  EXPECT_EQ(*platform->enable_adapters(), (std::vector<std::string>{"Ethernet", "Ethernet 2"}));
  auto after = *platform->network_status();
  EXPECT_TRUE(after.adapters[0].usable);
  EXPECT_TRUE(after.adapters[0].up);
  // Once enabled, the adapter reports the IP stated in the description again.
  EXPECT_EQ(after.adapters[0].ip, (Ipv4{{192, 168, 1, 20}}));
  EXPECT_FALSE(after.adapters[2].disabled);
  // Enabling does not bring a link up, because Ethernet 2 was described with up: false.
  EXPECT_FALSE(after.adapters[2].up);

  // No adapter is disabled any more, so the second call names none.
  EXPECT_EQ(*platform->enable_adapters(), std::vector<std::string>{});
}

TEST(Adapters, DisableUndoesEnable) {
  auto platform = simulated_pc_from(kAdaptersPc);
  auto before = *platform->network_status();
  auto names = *platform->enable_adapters();
  // Disabling the names that enable_adapters returned gives back the exact status from before,
  // including the hidden IP.
  ASSERT_TRUE(platform->disable_adapters(names));
  EXPECT_EQ(*platform->network_status(), before);
}

TEST(Adapters, WifiRadioIsOneSwitchForEveryWirelessAdapter) {
  struct Case {
    const char* name;
    const char* adapters;
    std::vector<bool> usable;
  } cases[] = {
      {"the only radio off", R"([{"name": "W1", "wired": false, "radio_on": false}])", {false}},
      {"one radio on is enough",
       R"([{"name": "W1", "wired": false, "radio_on": false},
           {"name": "W2", "wired": false, "radio_on": true},
           {"name": "E", "radio_on": false}])",
       {true, true, true}},
      {"every radio off",
       R"([{"name": "W1", "wired": false, "radio_on": false},
           {"name": "W2", "wired": false, "radio_on": false},
           {"name": "E", "radio_on": false}])",
       {false, false, true}},
      // A disabled adapter reports no radio, so its switch does not count.
      {"the radio that is on belongs to a disabled adapter",
       R"([{"name": "W1", "wired": false, "radio_on": false},
           {"name": "W2", "wired": false, "radio_on": true, "disabled": true}])",
       {false, false}},
  };
  // The rule the table shows: one radio that is on, on an adapter that is not disabled, makes
  // every wireless adapter usable. A wired adapter stays usable whatever its radio_on says.
  for (const auto& c : cases) {
    auto platform =
        simulated_pc_from(std::string(R"({"network": {"adapters": )") + c.adapters + "}}");
    const auto status = platform->network_status().value();
    std::vector<bool> usable;
    for (const auto& adapter : status.adapters) {
      usable.push_back(adapter.usable);
    }
    EXPECT_EQ(usable, c.usable) << c.name;
  }
}

struct DisableCase {
  std::vector<std::string> names;
  PlatformError error;
};

class DisableAdaptersRefusal : public ::testing::TestWithParam<DisableCase> {};

// Each refusal must return the expected error and leave the network status exactly as before.
TEST_P(DisableAdaptersRefusal, ChangesNothing) {
  auto platform = simulated_pc_from(kAdaptersPc);
  auto before = *platform->network_status();
  auto result = platform->disable_adapters(GetParam().names);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(*platform->network_status(), before);
}

// The whole list is checked before any change. Names match case-sensitively. An empty list and a
// list of nine names are refused. A name with an apostrophe is refused even when it follows a
// valid name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisableAdaptersRefusal,
    ::testing::Values(
        // The first name exists; nothing is disabled because the second does not.
        DisableCase{{"Wi-Fi", "Bluetooth"}, PlatformError::not_found("network adapter")},
        DisableCase{{"wi-fi"}, PlatformError::not_found("network adapter")},
        DisableCase{{}, PlatformError::os("invalid adapter list")},
        DisableCase{std::vector<std::string>(9, "Wi-Fi"),
                    PlatformError::os("invalid adapter list")},
        DisableCase{{"Wi-Fi", "Wi'Fi"}, PlatformError::os("invalid adapter name")}));

constexpr const char* kDnsPc = R"({
  "network": {"adapters": [
    {"name": "Ethernet", "ip": "192.168.1.20", "gateway": "192.168.1.1",
     "dns_servers": ["192.168.1.250", "192.168.1.251"]},
    {"name": "Wi-Fi", "wired": false, "ip": "192.168.1.21", "gateway": "192.168.1.1"},
    {"name": "Public", "dns_servers": ["1.1.1.1", "8.8.8.8"]},
    {"name": "Reversed", "dns_servers": ["8.8.8.8", "1.1.1.1"]},
    {"name": "Unplugged", "up": false, "dns_servers": ["10.0.0.1"]},
    {"name": "Off", "disabled": true, "dns_servers": ["10.0.0.2"]}
  ]}
})";

TEST(PublicDns, ChangesAdaptersThatAreUpAndReturnsTheirServers) {
  auto platform = simulated_pc_from(kDnsPc);
  // use_public_dns returns the previous settings of the adapters it changed. Public is skipped
  // because it already uses the same servers in the same order, while Reversed has them in the
  // other order and is changed. Unplugged and Off are not up, so they are skipped. Wi-Fi has no
  // static servers, so its previous list is empty.
  auto previous = *platform->use_public_dns();
  Ipv4 a{{192, 168, 1, 250}}, b{{192, 168, 1, 251}};
  EXPECT_EQ(previous, (std::vector<core::DnsSetting>{
                          {"Ethernet", {a, b}},
                          {"Wi-Fi", {}},
                          {"Reversed", {Ipv4{{8, 8, 8, 8}}, Ipv4{{1, 1, 1, 1}}}}}));
  // Now every adapter that is up uses the public servers, so a second call changes nothing.
  EXPECT_EQ(*platform->use_public_dns(), std::vector<core::DnsSetting>{});

  ASSERT_TRUE(platform->restore_dns(previous));
  // After the restore, the same adapters differ from the public servers again, so the call returns
  // the same list.
  EXPECT_EQ(*platform->use_public_dns(), previous);
}

// Every static server is kept and restored, however many the adapter has within the limit.
TEST(PublicDns, AllOfAnAdaptersServersComeBack) {
  std::string servers;
  for (int i = 1; i <= static_cast<int>(protocol::kMaxDnsServers); ++i) {
    servers += (i > 1 ? ",\"10.0.1." : "\"10.0.1.") + std::to_string(i) + "\"";
  }
  auto platform = simulated_pc_from(
      R"({"network": {"adapters": [{"name": "Ethernet", "dns_servers": [)" + servers + "]}]}}");
  const auto before = platform->describe();
  auto previous = platform->use_public_dns();
  ASSERT_TRUE(previous) << previous.error().display();
  ASSERT_EQ(previous->at(0).servers.size(), protocol::kMaxDnsServers);
  ASSERT_TRUE(platform->restore_dns(*previous));
  // The whole description, not just the server count, must match the one from before.
  EXPECT_EQ(platform->describe(), before);
}

template <class T>
PlatformResult<void> outcome(const PlatformResult<T>& result) {
  TOVRIN_TRY_VOID(result);
  return {};
}

// The demo keeps the helper service's rules: a change whose undo the service would refuse is
// refused, before anything changes, with the service's text.
TEST(HelperRules, AChangeWhoseUndoWouldBeRefusedIsNotMade) {
  auto adapter = [](std::string name, std::string extra) {
    // extra is pasted inside the object, so it must begin with a comma.
    return R"({"name": ")" + name + R"(")" + extra + "}";
  };
  auto adapters = [](const std::vector<std::string>& list) {
    std::string out;
    for (const auto& a : list) out += (out.empty() ? "" : ",") + a;
    return R"({"network": {"adapters": [)" + out + "]}}";
  };
  std::vector<std::string> nine_off;
  for (int i = 0; i < 9; ++i)
    nine_off.push_back(adapter("LAN " + std::to_string(i), R"(, "disabled": true)"));
  std::vector<std::string> nine_up;
  for (int i = 0; i < 9; ++i) nine_up.push_back(adapter("LAN " + std::to_string(i), ""));
  std::string too_many_servers;
  // Runs from 0 to kMaxDnsServers inclusive, which gives one server more than the limit.
  for (int i = 0; i <= static_cast<int>(protocol::kMaxDnsServers); ++i) {
    too_many_servers += (i ? ",\"10.0.2." : "\"10.0.2.") + std::to_string(i + 1) + "\"";
  }
  // A description, one change to try on it, and the error that change must fail with. In the DNS
  // cases, use_public_dns refuses up front the servers that restore_dns would later refuse to put
  // back.
  struct Case {
    const char* name;
    std::string pc;
    std::function<PlatformResult<void>(SimulatedPlatform&)> change;
    PlatformError error;
  } cases[] = {
      {"nine adapters to enable", adapters(nine_off),
       [](auto& p) { return outcome(p.enable_adapters()); },
       PlatformError::os("invalid adapter list")},
      {"an adapter to enable with a name the service refuses",
       adapters({adapter("Bob's LAN", R"(, "disabled": true)")}),
       [](auto& p) { return outcome(p.enable_adapters()); },
       PlatformError::os("invalid adapter name")},
      {"nine adapters to point at public DNS", adapters(nine_up),
       [](auto& p) { return outcome(p.use_public_dns()); }, PlatformError::os("invalid DNS list")},
      {"an adapter with more servers than the limit",
       adapters({adapter("Ethernet", R"(, "dns_servers": [)" + too_many_servers + "]")}),
       [](auto& p) { return outcome(p.use_public_dns()); },
       PlatformError::os("invalid DNS servers")},
      {"an adapter whose servers restore_dns refuses",
       adapters({adapter("Ethernet", R"(, "dns_servers": ["0.0.0.0"])")}),
       [](auto& p) { return outcome(p.use_public_dns()); },
       PlatformError::os("invalid DNS servers")},
      {"a machine-wide entry with a name the service refuses",
       R"({"startup_entries": [{"name": "Tools/Updater", "machine": true}]})",
       [](auto& p) { return p.set_startup_enabled("HKLM:Run:Tools/Updater", false); },
       PlatformError::os("invalid startup entry name")},
  };
  // Each change must be refused with the expected error and leave describe() exactly as before, so
  // nothing changed part way.
  for (const auto& c : cases) {
    auto platform = simulated_pc_from(c.pc);
    const auto before = platform->describe();
    auto result = c.change(*platform);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_EQ(platform->describe(), before) << c.name;
  }
  // Eight is within the limit.
  nine_off.pop_back();
  auto eight = simulated_pc_from(adapters(nine_off));
  // With eight adapters, all are enabled and named.
  EXPECT_EQ(eight->enable_adapters().value().size(), 8u);
}

TEST(PublicDns, RestoreReachesAdaptersThatAreDownOrDisabled) {
  auto platform = simulated_pc_from(kDnsPc);
  // restore_dns reaches adapters that use_public_dns skips: Off gets an empty list and Unplugged
  // gets 9.9.9.9. Indices 5 and 4 below are their places in kDnsPc.
  ASSERT_TRUE(platform->restore_dns({{"Off", {}}, {"Unplugged", {Ipv4{{9, 9, 9, 9}}}}}));
  auto json = base::parse_json_strict(platform->describe()).value();
  EXPECT_EQ(json["network"]["adapters"][5]["dns_servers"], base::Json::array());
  EXPECT_EQ(json["network"]["adapters"][4]["dns_servers"], base::Json::array({"9.9.9.9"}));
}

struct RestoreCase {
  std::vector<core::DnsSetting> settings;
  PlatformError error;
};

class RestoreDnsRefusal : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreDnsRefusal, ChangesNothing) {
  auto platform = simulated_pc_from(kDnsPc);
  auto before = platform->describe();
  auto result = platform->restore_dns(GetParam().settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(platform->describe(), before);
}

// The list is checked as a whole before any change. Each of these is refused: an unknown adapter
// after a valid one, an empty list, nine entries, one server more than the limit, a multicast or
// broadcast address, and a name containing $.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreDnsRefusal,
    ::testing::Values(RestoreCase{{{"Ethernet", {}}, {"Removed", {}}},
                                  PlatformError::not_found("network adapter")},
                      RestoreCase{{}, PlatformError::os("invalid DNS list")},
                      RestoreCase{std::vector<core::DnsSetting>(9, {"Ethernet", {}}),
                                  PlatformError::os("invalid DNS list")},
                      RestoreCase{{{"Ethernet", std::vector<Ipv4>(protocol::kMaxDnsServers + 1,
                                                                  Ipv4{{9, 9, 9, 9}})}},
                                  PlatformError::os("invalid DNS servers")},
                      RestoreCase{{{"Ethernet", {Ipv4{{224, 0, 0, 1}}}}},
                                  PlatformError::os("invalid DNS servers")},
                      RestoreCase{{{"Ethernet", {Ipv4{{255, 255, 255, 255}}}}},
                                  PlatformError::os("invalid DNS servers")},
                      RestoreCase{{{"Ether$net", {}}}, PlatformError::os("invalid adapter name")}));

// --- Network faults and the fixes that mend them ------------------------------------------

struct FaultCase {
  const char* name;
  const char* network;  // the "network" part of the description
  // broken must hold before the fix and fail after it, and fix makes the call that mends the
  // fault.
  std::function<bool(const SimulatedPlatform&)> broken;
  std::function<void(const SimulatedPlatform&)> fix;
};

bool system_dns(const SimulatedPlatform& p) {
  return *p.dns_resolves("www.example.com", false);
}
bool public_dns(const SimulatedPlatform& p) {
  return *p.dns_resolves("www.example.com", true);
}
bool https(const SimulatedPlatform& p) {
  return *p.tcp_reachable("www.example.com", 443);
}
bool gateway(const SimulatedPlatform& p) {
  return *p.ping_address(Ipv4{{192, 168, 1, 1}});
}

class NetworkFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NetworkFault, FixMendsIt) {
  const auto& c = GetParam();
  auto platform = simulated_pc_from(std::string(R"({"network": )") + c.network + "}");
  // Every case must also block HTTPS before the fix and allow it after, whatever else it breaks.
  EXPECT_TRUE(c.broken(*platform));
  EXPECT_FALSE(https(*platform));
  c.fix(*platform);
  EXPECT_FALSE(c.broken(*platform));
  EXPECT_TRUE(https(*platform));
}

// In each case the fix matches the fault: proxy off, adapters enabled, public DNS, a flushed cache
// or a renewed lease. A 169.254 address reaches neither the gateway nor public DNS until renew_ip
// takes the address and gateway from dhcp_lease. The last argument names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkFault,
    ::testing::Values(
        FaultCase{"proxy",
                  R"({"adapters": [{"name": "Ethernet", "ip": "192.168.1.34",
                                    "gateway": "192.168.1.1"}],
                      "proxy_enabled": true})",
                  [](auto& p) { return system_dns(p) && !https(p); },
                  [](auto& p) { ASSERT_TRUE(p.set_proxy_enabled(false)); }},
        FaultCase{"disabled_adapter",
                  R"({"adapters": [{"name": "Ethernet", "disabled": true, "ip": "192.168.1.34",
                                    "gateway": "192.168.1.1"}]})",
                  [](auto& p) { return !gateway(p) && !public_dns(p); },
                  [](auto& p) { ASSERT_TRUE(p.enable_adapters()); }},
        FaultCase{"broken_dns_server",
                  R"({"adapters": [{"name": "Ethernet", "ip": "192.168.1.34",
                                    "gateway": "192.168.1.1", "dns_servers": ["192.168.1.250"]}],
                      "broken_dns_servers": ["192.168.1.250"]})",
                  [](auto& p) { return gateway(p) && !system_dns(p) && public_dns(p); },
                  [](auto& p) { ASSERT_TRUE(p.use_public_dns()); }},
        FaultCase{"stale_dns_cache",
                  R"({"adapters": [{"name": "Ethernet", "ip": "192.168.1.34",
                                    "gateway": "192.168.1.1"}],
                      "dns_cache_stale": true})",
                  [](auto& p) { return !system_dns(p) && public_dns(p); },
                  [](auto& p) { ASSERT_TRUE(p.flush_dns()); }},
        FaultCase{"self_assigned_address",
                  R"({"adapters": [{"name": "Ethernet", "ip": "169.254.10.20",
                                    "dhcp_lease": {"ip": "192.168.1.34",
                                                   "gateway": "192.168.1.1"}}]})",
                  [](auto& p) { return !gateway(p) && !public_dns(p); },
                  [](auto& p) { ASSERT_TRUE(p.renew_ip()); }}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(NetworkFault, UndoingTheFixBringsTheFaultBack) {
  auto platform =
      simulated_pc_from(R"({"network": {"adapters": [{"name": "Ethernet", "ip": "192.168.1.34",
      "gateway": "192.168.1.1", "dns_servers": ["192.168.1.250"]}],
      "broken_dns_servers": ["192.168.1.250"]}})");
  auto previous = *platform->use_public_dns();
  ASSERT_TRUE(system_dns(*platform));
  ASSERT_TRUE(platform->restore_dns(previous));
  // Putting the broken server back breaks resolution again.
  EXPECT_FALSE(system_dns(*platform));
}

TEST(NetworkFault, DeadLineBeyondTheRouter) {
  auto platform =
      simulated_pc_from(R"({"network": {"adapters": [{"name": "Ethernet", "ip": "192.168.1.34",
      "gateway": "192.168.1.1"}], "internet_works": false}})");
  // The router answers, but nothing beyond it does: neither DNS path nor HTTPS works.
  EXPECT_TRUE(gateway(*platform));
  EXPECT_FALSE(system_dns(*platform));
  EXPECT_FALSE(public_dns(*platform));
  EXPECT_FALSE(https(*platform));
  // An empty host name is reported as unreachable rather than as an error.
  EXPECT_FALSE(*platform->tcp_reachable("", 443));
}

// --- Programs the platform starts ----------------------------------------------------------

TEST(OpenSystemPage, BrowserPagesNeedTheBrowser) {
  auto platform = simulated_pc_from(R"({"installed_browsers": ["edge"]})");
  using core::SystemPage;
  // Only Edge is installed, so both Chrome pages fail naming chrome.exe. The Windows Update page
  // needs no browser.
  EXPECT_EQ(platform->open_system_page(SystemPage::chrome_extensions).error(),
            PlatformError::not_found("chrome.exe"));
  EXPECT_EQ(platform->open_system_page(SystemPage::chrome_search).error(),
            PlatformError::not_found("chrome.exe"));
  EXPECT_TRUE(platform->open_system_page(SystemPage::edge_extensions));
  EXPECT_TRUE(platform->open_system_page(SystemPage::windows_update));

  auto no_edge = simulated_pc_from(R"({"installed_browsers": []})");
  // With no browser installed, Edge pages fail too, while opening a website and restarting still
  // succeed.
  EXPECT_EQ(no_edge->open_system_page(SystemPage::edge_search).error(),
            PlatformError::not_found("msedge.exe"));
  EXPECT_TRUE(no_edge->open_website(core::Site::speedtest));
  EXPECT_TRUE(no_edge->restart_computer());
}

TEST(DefenderScan, ReportsThreatsOrThatTheScannerIsMissing) {
  // A true result means the scan ran and found threats.
  EXPECT_EQ(
      simulated_pc_from(R"({"defender_scan": {"finds_threats": true}})")->defender_quick_scan(),
      true);
  auto missing = simulated_pc_from(R"({"defender_scan": {"scanner_installed": false}})")
                     ->defender_quick_scan();
  ASSERT_FALSE(missing);
  // A missing scanner is reported as not_supported, as its display text shows.
  EXPECT_EQ(missing.error().display(), "not supported on this platform");
}

}  // namespace
}  // namespace tovrin::simulated
