/*
 * Checks the Windows network probe in three steps. read_network_output reads the script's JSON
 * into adapter rows and a VPN flag, and reports each fault as one text with its line and column.
 * adapters_from_rows turns rows into core adapters: it drops absent ones, parses addresses
 * strictly and takes a radio-off flag from the caller. radio_off_from decides from each
 * interface's phy radio states whether Wi-Fi is off.
 */
#include <gtest/gtest.h>

#include "network_rows.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Ipv4;
using core::Adapter;

TEST(NetworkOutput, RowsNeedWifiAndStatusAndTakeOptionalAddresses) {
  // The first row carries an unknown key "extra", which is ignored. The second has a non-ASCII
  // name, a null ip, a null dns and no gateway.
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
  // A null dns reads as an empty text rather than as no value.
  EXPECT_EQ(out->adapters[1].dns, "");

  // Each fault is told once, at its place in the row it belongs to.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"adapters":[]})", "missing field `vpn` at line 1 column 15"},
      {R"({"vpn":false})", "missing field `adapters` at line 1 column 13"},
      {R"({"adapters":[{"name":"A","status":"Up"}],"vpn":false})",
       "missing field `wifi` at line 1 column 39"},
      {R"({"adapters":[{"name":"A","wifi":"yes","status":"Up"}],"vpn":false})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 37"},
      {R"({"adapters":[{"name":"A","wifi":true,"status":null}],"vpn":false})",
       "invalid type: null, expected a string at line 1 column 50"},
      {R"({"adapters":[{"name":"A","wifi":true,"status":"Up","ip":7}],"vpn":false})",
       "invalid type: integer `7`, expected a string at line 1 column 57"},
      {R"({"adapters":[{"wifi":true,"status":"Up"}],"vpn":false})",
       "missing field `name` at line 1 column 40"},
      {R"({"adapters":[{"name":"A","wifi":true,"status":"Up","dns":["1.1.1.1"]}],"vpn":false})",
       "invalid type: sequence, expected a string at line 1 column 68"},
      {R"({"adapters":{"name":"A","wifi":true,"status":"Up"},"vpn":false})",
       "invalid type: map, expected a sequence at line 1 column 50"},
      {R"([{"name":"A","wifi":true,"status":"Up"}])",
       "invalid type: sequence, expected struct Out at line 1 column 40"},
      {R"({"adapters":[],"vpn":false,"adapters":[]})",
       "duplicate field `adapters` at line 1 column 40"},
  };
  // Columns count from 1 and point at the last character read. A missing field is reported at its
  // object's closing brace, and a wrong type or a repeated key at the end of its value. In
  // {"adapters":[{"name":"A","wifi":"yes" the value "yes" ends at column 37.
  for (const auto& [text, fault] : bad) {
    auto read = read_network_output(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), fault) << text;
  }
}

TEST(NetworkOutput, AdaptersFromRows) {
  // Each row gives a name, its name servers, whether it is Wi-Fi, its status, and then ip and
  // gateway texts.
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
  // The "Not Present" row yields no adapter, so five rows give four.
  ASSERT_EQ(radio_on.size(), 4u);
  EXPECT_EQ(radio_on[0], (Adapter{false, false, true, false, std::nullopt, std::nullopt, "Wi-Fi"}));
  EXPECT_EQ(radio_on[1],
            (Adapter{false, true, false, true, Ipv4{{169, 254, 10, 20}}, std::nullopt, "Wi-Fi 2"}));
  // 256 is too large for an address part and fe80::1 is not IPv4, so LAN gets neither address.
  EXPECT_EQ(radio_on[2], (Adapter{true, true, false, false, std::nullopt, std::nullopt, "LAN"}));
  // The name servers are split at spaces and at commas alike, giving five in their written order.
  EXPECT_EQ(radio_on[3], (Adapter{true,
                                  true,
                                  false,
                                  true,
                                  Ipv4{{10, 0, 0, 7}},
                                  Ipv4{{10, 0, 0, 1}},
                                  "Ethernet",
                                  {Ipv4{{10, 0, 0, 53}}, Ipv4{{1, 1, 1, 1}}, Ipv4{{2, 2, 2, 2}},
                                   Ipv4{{3, 3, 3, 3}}, Ipv4{{4, 4, 4, 4}}}}));
  // The same rows, now with the radio reported off.
  auto radio_off = adapters_from_rows(rows, true);
  // Index 0 is the disabled Wi-Fi row, since the absent row was dropped.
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
  // A phy counts as on only when both of its flags are 1; soft_off and hard_off each clear one of
  // them.
  R soft_off{{0, 1}}, hard_off{{1, 0}}, on{{1, 1}};
  // Sixty-four phys with both flags 0; on_past_64 then adds an on phy as the 65th, which the check
  // never reaches.
  R many_off(64, PhyRadio{0, 0});
  R on_past_64 = many_off;
  on_past_64.push_back({1, 1});
  // An interface with no answer is skipped, and any interface with a phy on means the radio is not
  // off. An interface that answers with no phys counts as off. With no answering interface at all,
  // the radio is not called off.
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
  // The case name is printed on failure to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(radio_off_from(c.interfaces), c.off) << c.what;
}

}  // namespace
}  // namespace tovrin::platform_windows
