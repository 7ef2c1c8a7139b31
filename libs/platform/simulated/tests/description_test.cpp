/*
 * Builds simulated PCs from JSON descriptions and checks what the query operations return. An
 * empty object gives a healthy PC with nothing on it. Each stated field reaches its record, with
 * defaults filling the rest. The text from describe() reads back to the same text. Malformed
 * descriptions are refused with messages that lead with the path to the fault. The sample tests
 * pin down thresholds rather than exact values, including a proxy fault that
 * set_proxy_enabled(false) mends.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "tovrin/base/json.hpp"
#include "tovrin/testing/simulated_pc.hpp"

namespace tovrin::simulated {
namespace {

using test_support::simulated_pc_from;

using core::Browser;
using core::CleanArea;
using core::DiskHealth;

TEST(Description, EmptyDescriptionIsAHealthyBarePc) {
  auto platform = simulated_pc_from("{}");
  EXPECT_TRUE(platform->drives()->empty());
  EXPECT_TRUE(platform->startup_entries()->empty());
  // With no update_status given, days is 0 rather than unknown, and no reboot is pending.
  EXPECT_EQ(*platform->update_status(), (core::UpdateStatus{0, false}));
  // No description here sets the first field, and it stays true. Realtime protection is on, the
  // definitions age is 0 and there is no other antivirus.
  EXPECT_EQ(*platform->security_status(), (core::SecurityStatus{true, true, 0, {}}));
  EXPECT_TRUE(platform->network_status()->adapters.empty());
  EXPECT_FALSE(platform->network_status()->proxy_enabled);
  EXPECT_EQ(*platform->area_size(CleanArea::crash_dumps), (core::AreaSize{0, 0}));
  EXPECT_TRUE(platform->helper_available());
  EXPECT_TRUE(platform->create_restore_point());
  // An error result would not compare equal to false, so this also checks that the scan ran and
  // found nothing.
  EXPECT_EQ(platform->defender_quick_scan(), false);
  EXPECT_TRUE(platform->open_system_page(core::SystemPage::chrome_search));
}

// Every value that the description can state reaches the records that the operations return.
TEST(Description, FieldsReachTheRecords) {
  // The lists are given out of order or with gaps so the checks below see the sorting and the
  // defaults: D: comes before C:, one disk has no name or health, and a machine entry precedes a
  // user entry.
  auto platform = simulated_pc_from(R"({
    "drives": [
      {"letter": "D:", "total_bytes": 500, "free_bytes": 400},
      {"letter": "C:", "total_bytes": 100, "free_bytes": 7}
    ],
    "physical_disks": [{"name": "Disk A", "health": "failing"}, {"name": ""}],
    "startup_entries": [
      {"name": "Agent", "machine": true, "enabled": false},
      {"name": "Chat", "publisher": "Chat Co"}
    ],
    "update_status": {"days": null, "reboot_required": true},
    "security_status": {"realtime_protection": false, "definitions_age_days": null,
                        "other_antivirus": ["Shield AV"]},
    "uptime_secs": 90061,
    "network": {
      "adapters": [
        {"name": "Wi-Fi", "wired": false, "radio_on": false, "ip": "10.0.0.5",
         "gateway": "10.0.0.1"},
        {"name": "Ethernet", "up": false, "dns_servers": ["9.9.9.9"]}
      ],
      "proxy_enabled": true, "vpn": true
    },
    "browser_profiles": [
      {"browser": "edge", "search_host": "find.example",
       "extensions": [{"id": "abcdefghijklmnopabcdefghijklmnop", "name": "Helper",
                       "from_store": false, "all_sites": true, "by_other_program": true}]}
    ],
    "installed_apps": [{"name": "Tool", "publisher": "Maker", "days_ago": 0},
                       {"name": "Old tool"}],
    "clean_areas": {"browser_cache": {"bytes": 1234, "files": 5}}
  })");

  // Drives come by letter; C: is the system drive unless the description says otherwise.
  EXPECT_EQ(*platform->drives(),
            (std::vector<core::Drive>{{"C:", 100, 7, true}, {"D:", 500, 400, false}}));
  // A disk with no health stated reads as healthy.
  EXPECT_EQ(*platform->physical_disks(),
            (std::vector<core::PhysicalDisk>{{"Disk A", DiskHealth::failing},
                                             {"", DiskHealth::healthy}}));
  // The user's entries come before the machine's.
  EXPECT_EQ(
      *platform->startup_entries(),
      (std::vector<core::StartupEntry>{{"HKCU:Run:Chat", "Chat", "Chat Co", false, true},
                                       {"HKLM:Run:Agent", "Agent", std::nullopt, true, false}}));
  // A null days stays unknown, unlike the 0 of an absent update_status.
  EXPECT_EQ(*platform->update_status(), (core::UpdateStatus{std::nullopt, true}));
  // realtime_protection false lands in the second field, and the null definitions age stays
  // unknown.
  EXPECT_EQ(*platform->security_status(),
            (core::SecurityStatus{true, false, std::nullopt, {"Shield AV"}}));
  // Passed through unchanged: 90061 s is one day, one hour, one minute and one second.
  EXPECT_EQ(*platform->uptime_secs(), 90061u);

  auto net = *platform->network_status();
  EXPECT_TRUE(net.proxy_enabled);
  EXPECT_TRUE(net.vpn);
  // ASSERT stops the test before the indexing below could go out of range.
  ASSERT_EQ(net.adapters.size(), 2u);
  // A Wi-Fi adapter whose radio is off is neither usable nor connected, as on a real PC.
  EXPECT_EQ(net.adapters[0], (core::Adapter{false,
                                            false,
                                            false,
                                            false,
                                            base::Ipv4{{10, 0, 0, 5}},
                                            base::Ipv4{{10, 0, 0, 1}},
                                            "Wi-Fi",
                                            {}}));
  // Ethernet keeps its stated up: false and has no address or gateway, since none is given. Its
  // DNS list is parsed into Ipv4 values.
  EXPECT_EQ(net.adapters[1], (core::Adapter{true,
                                            true,
                                            false,
                                            false,
                                            std::nullopt,
                                            std::nullopt,
                                            "Ethernet",
                                            {base::Ipv4{{9, 9, 9, 9}}}}));

  // from_store is the extension's only false flag, so enabled, which the description leaves out,
  // defaults to true.
  EXPECT_EQ(*platform->browser_profiles(),
            (std::vector<core::BrowserProfile>{
                {Browser::edge,
                 {{"abcdefghijklmnopabcdefghijklmnop", "Helper", true, false, true, true}},
                 "find.example"}}));
  // A days_ago of 0 stays 0 rather than becoming unknown. An app with neither field gets two
  // nullopts.
  EXPECT_EQ(*platform->installed_apps(),
            (std::vector<core::InstalledApp>{{"Tool", "Maker", 0u},
                                             {"Old tool", std::nullopt, std::nullopt}}));
  EXPECT_EQ(*platform->area_size(CleanArea::browser_cache), (core::AreaSize{1234, 5}));
  // An area not listed under clean_areas reads as empty.
  EXPECT_EQ(*platform->area_size(CleanArea::user_temp), (core::AreaSize{0, 0}));
}

// describe() is a fixed point: parsing its output and describing again gives the same text.
TEST(Description, DescribeRoundTrips) {
  auto first = SimulatedPlatform::sample();
  auto again = SimulatedPlatform::from_json(first->describe());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)->describe(), first->describe());
  // The written form is the full form: every field is present.
  auto json = base::parse_json_strict(first->describe());
  ASSERT_TRUE(json);
  // A null field is written out as null rather than left out.
  EXPECT_TRUE((*json)["network"]["adapters"][1]["ip"].is_null());
  EXPECT_TRUE((*json)["startup_entries"][0].contains("publisher"));
}

// A description to refuse, and the text its error must begin with.
struct Refusal {
  const char* description;
  const char* error;
};

class DescriptionRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(DescriptionRefusal, NamesTheFault) {
  auto platform = SimulatedPlatform::from_json(GetParam().description);
  ASSERT_FALSE(platform) << GetParam().description;
  // find(...) == 0 means the message starts with the expected text, so the empty text of the "{"
  // case accepts any message.
  EXPECT_EQ(platform.error().find(GetParam().error), 0u) << platform.error();
}

// Each message starts with the path to the fault, such as network.adapters[0].ip, then says what
// is wrong. Unknown fields, duplicate keys, missing required fields, wrong types and out-of-range
// numbers are refused. So are values that break a rule: free space above total, a lower-case drive
// letter, and a drive, entry, adapter or program listed twice, reported at the second index.
// Variant names are case-sensitive, and 4294967296 is one more than a 32-bit unsigned integer
// holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionRefusal,
    ::testing::Values(
        Refusal{"[]", "invalid type: sequence, expected a map"},
        Refusal{"{", ""},  // the JSON reader's own message
        Refusal{R"({"uptime_secs": 1, "uptime_secs": 2})", "duplicate field `uptime_secs`"},
        Refusal{R"({"drivez": []})", "unknown field `drivez`, expected one of `drives`"},
        Refusal{R"({"network": {"adapters": [{"name": "Wi-Fi", "gatway": "10.0.0.1"}]}})",
                "network.adapters[0]: unknown field `gatway`"},
        Refusal{R"({"drives": [{"letter": "C:", "total_bytes": 10}]})",
                "drives[0]: missing field `free_bytes`"},
        Refusal{R"({"drives": [{"letter": "c:", "total_bytes": 10, "free_bytes": 1}]})",
                "drives[0].letter: `c:` is not a drive letter"},
        Refusal{R"({"drives": [{"letter": "C:", "total_bytes": 10, "free_bytes": 11}]})",
                "drives[0]: free_bytes is larger than total_bytes"},
        Refusal{R"({"drives": [{"letter": "C:", "total_bytes": 1, "free_bytes": 1},
                               {"letter": "C:", "total_bytes": 1, "free_bytes": 1}]})",
                "drives[1]: drive C: is listed twice"},
        Refusal{R"({"physical_disks": [{"name": "A", "health": "Healthy"}]})",
                "physical_disks[0].health: unknown variant `Healthy`, expected one of `failing`, "
                "`healthy`, `unknown`"},
        Refusal{R"({"uptime_secs": -1})",
                "uptime_secs: invalid type: integer `-1`, expected an unsigned integer"},
        Refusal{R"({"uptime_secs": 1.5})", "uptime_secs: invalid type: floating point `1.5`"},
        Refusal{R"({"update_status": {"days": 4294967296}})",
                "update_status.days: invalid value: integer `4294967296`"},
        Refusal{R"({"update_status": {"reboot_required": "yes"}})",
                "update_status.reboot_required: invalid type: string \"yes\", expected a boolean"},
        Refusal{R"({"startup_entries": [{"name": "A"}, {"name": "A", "enabled": false}]})",
                "startup_entries[1]: HKCU entry `A` is listed twice"},
        Refusal{R"({"startup_entries": [{"publisher": "X"}]})",
                "startup_entries[0]: missing field `name`"},
        Refusal{R"({"network": {"adapters": [{"name": "A", "ip": "192.168.001.5"}]}})",
                "network.adapters[0].ip: invalid IPv4 address syntax"},
        Refusal{R"({"network": {"adapters": [{"name": "A", "dns_servers": ["1.1.1.1", 8]}]}})",
                "network.adapters[0].dns_servers[1]: invalid type: integer `8`"},
        Refusal{R"({"network": {"adapters": [{"name": "A"}, {"name": "A"}]}})",
                "network.adapters[1]: adapter `A` is listed twice"},
        Refusal{
            R"({"network": {"adapters": [{"name": "A", "dhcp_lease": {"gateway": "1.2.3.4"}}]}})",
            "network.adapters[0].dhcp_lease: missing field `ip`"},
        Refusal{R"({"browser_profiles": [{"extensions": []}]})",
                "browser_profiles[0]: missing field `browser`"},
        Refusal{R"({"browser_profiles": [{"browser": "chrome", "extensions": [{"id": "x"}]}]})",
                "browser_profiles[0].extensions[0]: missing field `name`"},
        Refusal{R"({"installed_browsers": ["firefox"]})",
                "installed_browsers[0]: unknown variant `firefox`"},
        Refusal{R"({"installed_apps": [{"name": "A"}, {"name": "A"}]})",
                "installed_apps[1]: program `A` is listed twice"},
        Refusal{R"({"clean_areas": {"temp": {"bytes": 1}}})",
                "clean_areas: unknown field `temp`, expected one of `user_temp`, `browser_cache`, "
                "`crash_dumps`"},
        // Two known keys read "`a` or `b`", as every other reader's unknown-field fault does.
        Refusal{R"({"defender_scan": {"installed": true}})",
                "defender_scan: unknown field `installed`, expected `scanner_installed` or "
                "`finds_threats`"},
        Refusal{R"({"update_status": {"days": null, "reboot_required": 1}})",
                "update_status.reboot_required: invalid type: integer `1`, expected a boolean"},
        Refusal{R"({"network": {"adapters": [{"name": "A", "dhcp_lease": {"ip": null}}]}})",
                "network.adapters[0].dhcp_lease.ip: invalid type: null, expected an IPv4 "
                "address"},
        Refusal{R"({"installed_apps": [{"name": "A", "publisher": 3}]})",
                "installed_apps[0].publisher: invalid type: integer `3`, expected a string or "
                "null"},
        Refusal{R"({"security_status": {"other_antivirus": "X"}})",
                "security_status.other_antivirus: invalid type: string \"X\", expected a "
                "sequence"}));

// The embedded sample shows a problem in every topic; these are the facts the checks and the
// Linux build of the app rely on.
TEST(SamplePc, ShowsAProblemInEveryTopic) {
  // The checks below test thresholds rather than exact values, so the sample may change within
  // these bounds.
  auto platform = SimulatedPlatform::sample();

  auto drives = *platform->drives();
  ASSERT_FALSE(drives.empty());
  const auto& system = drives.front();
  EXPECT_TRUE(system.is_system);
  // The first drive must be the system drive and have under 10 GB free.
  EXPECT_LT(system.free_bytes, 10'000'000'000u);
  std::uint64_t junk = 0;
  // area_size is dereferenced, so every area must succeed on the sample; together the areas hold
  // over 1 GB.
  for (auto area : base::enum_values<CleanArea>()) junk += platform->area_size(area)->bytes;
  EXPECT_GT(junk, 1'000'000'000u);

  auto startup = *platform->startup_entries();
  auto enabled = std::count_if(startup.begin(), startup.end(), [](auto& e) { return e.enabled; });
  EXPECT_GE(enabled, 8);
  EXPECT_TRUE(std::any_of(startup.begin(), startup.end(), [](auto& e) { return e.machine; }));

  // 7 * 86400 = 604800 seconds, so the uptime must be more than a week.
  EXPECT_GT(*platform->uptime_secs(), 7u * 86400u);
  EXPECT_TRUE(platform->update_status()->reboot_required);
  // value_or(0) makes an unknown age fail this check.
  EXPECT_GT(platform->update_status()->days.value_or(0), 30u);
  EXPECT_FALSE(platform->security_status()->realtime_protection);

  auto browsers = *platform->browser_profiles();
  ASSERT_FALSE(browsers.empty());
  EXPECT_EQ(browsers[0].browser, Browser::chrome);
  EXPECT_TRUE(browsers[0].search_host.has_value());
  // Needs at least one extension that is enabled, not from the store and allowed on all sites.
  EXPECT_TRUE(std::any_of(browsers[0].extensions.begin(), browsers[0].extensions.end(),
                          [](auto& e) { return e.enabled && !e.from_store && e.all_sites; }));

  auto apps = *platform->installed_apps();
  EXPECT_GE(std::count_if(apps.begin(), apps.end(),
                          [](auto& a) {
                            // An app counts only if it has a known install age of 14 days or less
                            // and a known publisher that does not contain "Microsoft". At least
                            // two apps must count.
                            return a.days_ago && *a.days_ago <= 14 && a.publisher &&
                                   a.publisher->find("Microsoft") == std::string::npos;
                          }),
            2);
  EXPECT_TRUE(platform->helper_available());
}

// The sample's network fault is one that a fix mends: the internet is unreachable until the
// proxy is switched off.
TEST(SamplePc, ProxyBreaksTheInternetUntilCleared) {
  auto platform = SimulatedPlatform::sample();
  auto net = *platform->network_status();
  ASSERT_TRUE(net.proxy_enabled);
  // The first adapter that is both up and usable stands for the working connection.
  const auto connected = std::find_if(net.adapters.begin(), net.adapters.end(),
                                      [](auto& a) { return a.up && a.usable; });
  ASSERT_NE(connected, net.adapters.end());
  ASSERT_TRUE(connected->gateway);
  // The router answers and system DNS resolves, yet HTTPS fails, so the proxy alone blocks the
  // connection.
  EXPECT_TRUE(*platform->ping_address(*connected->gateway));
  EXPECT_TRUE(*platform->dns_resolves("www.example.com", false));
  EXPECT_FALSE(*platform->tcp_reachable("www.example.com", 443));

  // Clearing the proxy alone restores HTTPS.
  ASSERT_TRUE(platform->set_proxy_enabled(false));
  EXPECT_TRUE(*platform->tcp_reachable("www.example.com", 443));
}

}  // namespace
}  // namespace tovrin::simulated
