/*
 * Tests the parsing layer shared by the Windows probes. read_json_output accepts one UTF-8 JSON
 * document with only white space around it, and the readers for network adapters, physical disks,
 * update days and security status are built on it. Each reader returns either a value or a fault
 * text. The network rows then pass through adapters_from_rows, and the phy radio answers through
 * radio_off_from.
 */
#include <gtest/gtest.h>

#include "network_rows.hpp"
#include "probe_rows.hpp"

namespace tovrin::platform_windows {
namespace {

using core::Adapter;
using core::DiskHealth;
using core::Ipv4;
using core::PhysicalDisk;

TEST(ScriptOutput, TheDocumentMayOnlyBeSurroundedByWhiteSpace) {
  // CR LF and tabs on both sides of the document are skipped.
  EXPECT_TRUE(read_json_output(" \r\n{\"days\":1}\r\n\r\n\t"));
  auto trailing = read_json_output("{\"days\":1}\r\nWARNING: something");
  ASSERT_FALSE(trailing);
  EXPECT_TRUE(trailing.error().ends_with(" at line 2 column 1")) << trailing.error();
  auto empty = read_json_output("");
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().ends_with(" at line 1 column 0") ||
              empty.error().ends_with(" at line 1 column 1"))
      << empty.error();
  // An invalid UTF-8 byte inside a string fails the whole document.
  EXPECT_FALSE(read_json_output("{\"name\":\"\xFF\"}"));
  // Bytes are read as UTF-8 without any code page.
  EXPECT_EQ(read_json_output("\"\xD0\x9A\"")->get<std::string>(), "\xD0\x9A");
}

TEST(ScriptOutput, AKeyGivenTwiceIsAFault) {
  // The second "days" is a fault, not an override of the first.
  auto dup = read_update_days(R"({"days":1,"days":2})");
  ASSERT_FALSE(dup);
  EXPECT_NE(dup.error().find("duplicate field `days`"), std::string::npos);
}

TEST(NetworkOutput, RowsNeedWifiAndStatusAndTakeOptionalAddresses) {
  // "extra" is not a known key and is skipped; the second row has a null ip and dns and leaves
  // gateway out.
  auto out = read_network_output(
      R"({"adapters":[{"name":"Wi-Fi","wifi":true,"status":"Up","ip":"192.168.1.20",
          "gateway":"192.168.1.1","dns":"9.9.9.9,149.112.112.112","extra":[1,2]},
          {"name":"Бездротова мережа","wifi":false,"status":"Disconnected","ip":null,
          "dns":null}],"vpn":true})");
  ASSERT_TRUE(out) << out.error();
  ASSERT_EQ(out->adapters.size(), 2u);
  EXPECT_TRUE(out->vpn);
  EXPECT_EQ(out->adapters[0].gateway, "192.168.1.1");
  EXPECT_EQ(out->adapters[0].dns, "9.9.9.9,149.112.112.112");
  EXPECT_EQ(out->adapters[1].name, "Бездротова мережа");
  EXPECT_EQ(out->adapters[1].ip, std::nullopt);
  // A null dns comes back as an empty text.
  EXPECT_EQ(out->adapters[1].dns, "");

  // Each text lacks a required key, gives a key the wrong type, or has the wrong shape at the top
  // or for adapters, so every one must fail.
  for (const char* bad : {
           R"({"adapters":[]})",
           R"({"vpn":false})",
           R"({"adapters":[{"name":"A","status":"Up"}],"vpn":false})",
           R"({"adapters":[{"name":"A","wifi":"yes","status":"Up"}],"vpn":false})",
           R"({"adapters":[{"name":"A","wifi":true,"status":null}],"vpn":false})",
           R"({"adapters":[{"name":"A","wifi":true,"status":"Up","ip":7}],"vpn":false})",
           R"({"adapters":[{"wifi":true,"status":"Up"}],"vpn":false})",
           R"({"adapters":[{"name":"A","wifi":true,"status":"Up","dns":["1.1.1.1"]}],"vpn":false})",
           R"({"adapters":{"name":"A","wifi":true,"status":"Up"},"vpn":false})",
           R"([{"name":"A","wifi":true,"status":"Up"}])",
       }) {
    EXPECT_FALSE(read_network_output(bad)) << bad;
  }
}

TEST(NetworkOutput, AdaptersFromRows) {
  // The row fields run name, name servers, Wi-Fi flag, status, ip, gateway.
  std::vector<NetworkRow> rows{
      {"Gone", "", false, "Not Present", "10.0.0.2", std::nullopt},
      {"Wi-Fi", "", true, "Disabled", std::nullopt, std::nullopt},
      {"Wi-Fi 2", "", true, "Up", "169.254.10.20", "192.168.001.5"},
      {"LAN", "", false, "up", "256.1.1.1", "fe80::1"},
      // NameServer as the registry holds it: every IPv4 server, IPv6 ones left out.
      {"Ethernet", "10.0.0.53 fe80::53,1.1.1.1,2.2.2.2,3.3.3.3,4.4.4.4", false, "Up", "10.0.0.7",
       "10.0.0.1"},
  };
  auto radio_on = adapters_from_rows(rows, false);
  // The "Not Present" row is left out, leaving four adapters.
  ASSERT_EQ(radio_on.size(), 4u);
  EXPECT_EQ(radio_on[0], (Adapter{false, false, true, false, std::nullopt, std::nullopt, "Wi-Fi"}));
  EXPECT_EQ(radio_on[1],
            (Adapter{false, true, false, true, Ipv4{{169, 254, 10, 20}}, std::nullopt, "Wi-Fi 2"}));
  EXPECT_EQ(radio_on[2], (Adapter{true, true, false, false, std::nullopt, std::nullopt, "LAN"}));
  // IPv6 entries among the name servers are dropped, and the IPv4 ones keep their order whether a
  // space or a comma precedes them.
  EXPECT_EQ(radio_on[3], (Adapter{true,
                                  true,
                                  false,
                                  true,
                                  Ipv4{{10, 0, 0, 7}},
                                  Ipv4{{10, 0, 0, 1}},
                                  "Ethernet",
                                  {Ipv4{{10, 0, 0, 53}}, Ipv4{{1, 1, 1, 1}}, Ipv4{{2, 2, 2, 2}},
                                   Ipv4{{3, 3, 3, 3}}, Ipv4{{4, 4, 4, 4}}}}));
  // With the radio off, Wi-Fi rows lose their usability while wired ones keep it.
  auto radio_off = adapters_from_rows(rows, true);
  EXPECT_FALSE(radio_off[0].usable);
  EXPECT_FALSE(radio_off[1].usable);  // up, but its radio is off
  EXPECT_TRUE(radio_off[1].up);
  EXPECT_TRUE(radio_off[3].usable);  // wired
}

TEST(WifiRadio, OffOnlyWhenEveryAnsweringInterfaceHasNoRadioFullyOn) {
  using R = std::vector<PhyRadio>;
  struct Case {
    const char* what;
    std::vector<InterfaceRadio> interfaces;
    bool off;
  };
  // The two flags must both be 1 for a phy to count as on.
  R soft_off{{0, 1}}, hard_off{{1, 0}}, on{{1, 1}};
  // Only the first 64 phys are looked at, so an on phy in 65th place changes nothing.
  R many_off(64, PhyRadio{0, 0});
  R on_past_64 = many_off;
  on_past_64.push_back({1, 1});
  // Interfaces that give no answer are ignored, one interface with an on phy keeps the radio on,
  // and an answer listing no phys counts as off.
  const Case cases[] = {
      {"no interface", {}, false},
      {"no answer", {std::nullopt, std::nullopt}, false},
      {"software off", {soft_off}, true},
      {"hardware off", {std::nullopt, hard_off}, true},
      {"one on, one off", {on, soft_off}, false},
      {"off after on", {soft_off, on}, false},
      {"two phys, one on", {R{{0, 0}, {1, 1}}}, false},
      {"no phys", {R{}}, true},
      {"on beyond the 64th phy", {on_past_64}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(radio_off_from(c.interfaces), c.off) << c.what;
}

TEST(PhysicalDisks, HealthTextIsComparedExactly) {
  // Health must match "Healthy" exactly to be healthy; "Warning" or "Unhealthy" give failing, and
  // anything else or nothing gives unknown.
  auto disks = read_physical_disks(
      R"([{"name":"Samsung SSD","health":"Healthy"},{"name":"Old HDD","health":"Warning"},
          {"name":"B","health":"Unhealthy"},{"health":"healthy"},{"name":"U","health":"Unknown"},
          {"name":null}])");
  ASSERT_TRUE(disks) << disks.error();
  EXPECT_EQ(*disks, (std::vector<PhysicalDisk>{{"Samsung SSD", DiskHealth::healthy},
                                               {"Old HDD", DiskHealth::failing},
                                               {"B", DiskHealth::failing},
                                               {"", DiskHealth::unknown},
                                               {"U", DiskHealth::unknown},
                                               {"", DiskHealth::unknown}}));
  EXPECT_EQ(read_physical_disks("[]")->size(), 0u);
  // The reader wants a list of disks; a single object is refused.
  EXPECT_FALSE(read_physical_disks(R"({"name":"single","health":"Healthy"})"));
  EXPECT_FALSE(read_physical_disks(""));
}

TEST(UpdateDays, OnlyWholeNumbersThatFitAreKept) {
  // Values outside 0 through 4294967295 read as no value rather than as a fault, and so do null
  // and a missing key.
  const std::pair<const char*, std::optional<std::uint32_t>> fits[] = {
      {R"({"days":0})", 0u},
      {R"({"days":4294967295})", 4294967295u},
      {R"({"days":null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"days":-3})", std::nullopt},
      {R"({"days":4294967296})", std::nullopt},
  };
  for (const auto& [text, want] : fits) {
    auto got = read_update_days(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, want) << text;
  }
  for (const char* bad :
       {R"({"days":12.5})", R"({"days":"3"})", R"({"days":9223372036854775808})", "[]", ""}) {
    EXPECT_FALSE(read_update_days(bad)) << bad;
  }
}

TEST(SecurityStatus, MissingFlagsAreOffAndOthersMustAllBeTexts) {
  // Missing flags read as off and a null others as an empty list.
  auto bare = read_security_status(R"({"others":null})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(*bare, core::SecurityStatus{});
  auto full = read_security_status(
      R"({"enabled":true,"realtime":true,"age":3,"others":["Avast Antivirus","Norton"]})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(*full, (core::SecurityStatus{true, true, 3u, {"Avast Antivirus", "Norton"}}));
  // An age below zero leaves the age empty instead of failing the read.
  EXPECT_EQ(read_security_status(R"({"age":-1})")->definitions_age_days, std::nullopt);
  EXPECT_FALSE(read_security_status(R"({"others":["Avast",null]})"));
  EXPECT_FALSE(read_security_status(R"({"enabled":1})"));
}

}  // namespace
}  // namespace tovrin::platform_windows
