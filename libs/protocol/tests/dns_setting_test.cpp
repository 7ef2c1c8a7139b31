/*
 * Checks that DnsSetting values read from and write to JSON, one at a time and as lists, and that
 * a list survives the round trip. It fixes the exact error text for each malformed object, for a
 * list reader given a non-list, and for a bad element. It also pins down how parse_name_servers
 * picks IPv4 addresses out of a free-form text value.
 */
#include "tovrin/protocol/dns_setting.hpp"

#include <gtest/gtest.h>

namespace tovrin::protocol {
namespace {

TEST(DnsSetting, ReadsAndWritesTheJsonForm) {
  // The input gives servers before adapter, yet the written form starts with adapter, so the
  // writer's order does not follow the input.
  auto setting =
      dns_setting_from_text(R"({"servers":["192.168.1.1","8.8.4.4"],"adapter":"Wi-Fi"})");
  ASSERT_TRUE(setting) << setting.error();
  EXPECT_EQ(setting->adapter, "Wi-Fi");
  ASSERT_EQ(setting->servers.size(), 2u);
  EXPECT_EQ(base::to_compact_text(dns_setting_to_json(*setting)),
            R"({"adapter":"Wi-Fi","servers":["192.168.1.1","8.8.4.4"]})");

  // An empty server list is a valid setting and reads back as empty.
  auto automatic = dns_setting_from_text(R"({"adapter":"Ethernet","servers":[]})");
  ASSERT_TRUE(automatic);
  EXPECT_TRUE(automatic->servers.empty());

  std::vector<DnsSetting> list{{"Ethernet", {}}, {"Wi-Fi", {*base::parse_ipv4("1.1.1.1")}}};
  auto text = base::to_compact_text(dns_settings_to_json(list));
  EXPECT_EQ(text,
            R"([{"adapter":"Ethernet","servers":[]},{"adapter":"Wi-Fi","servers":["1.1.1.1"]}])");
  // Writing the list and reading it back must give an equal list, order included.
  auto back = dns_settings_from_text(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, list);
}

TEST(DnsSetting, RefusesEveryMalformedObject) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"servers":[]})", "missing field `adapter`"},
      {R"({"adapter":"Wi-Fi"})", "missing field `servers`"},
      {R"({"adapter":"Wi-Fi","servers":[],"extra":1})",
       "unknown field `extra`, expected `adapter` or `servers`"},
      {R"({"adapter":"Wi-Fi","adapter":"Eth","servers":[]})", "duplicate field `adapter`"},
      {R"({"adapter":5,"servers":[]})", "invalid type: integer `5`, expected a string"},
      {R"({"adapter":null,"servers":[]})", "invalid type: null, expected a string"},
      {R"({"adapter":"Wi-Fi","servers":"1.1.1.1"})",
       "invalid type: string \"1.1.1.1\", expected a sequence"},
      {R"({"adapter":"Wi-Fi","servers":[1]})", "invalid type: integer `1`, expected IPv4 address"},
      {R"({"adapter":"Wi-Fi","servers":["1.1.1"]})", "invalid IPv4 address syntax"},
      {R"({"adapter":"Wi-Fi","servers":["01.1.1.1"]})", "invalid IPv4 address syntax"},
      {R"({"adapter":"Wi-Fi","servers":["256.0.0.1"]})", "invalid IPv4 address syntax"},
      {R"({"adapter":"Wi-Fi","servers":[" 1.1.1.1"]})", "invalid IPv4 address syntax"},
      {R"(["Wi-Fi",[]])", "invalid type: sequence, expected struct DnsSetting"},
  };
  // Each case must fail with exactly this text, so a change in wording, in field order or in value
  // description breaks here; e.g. the integer 5 is shown in backticks and a string in double
  // quotes.
  for (const auto& c : cases) {
    auto result = dns_setting_from_text(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}

TEST(DnsSetting, ListReaderRefusesANonListAndABadElement) {
  // An object given to the list reader is named "map" in the type error.
  auto not_list = dns_settings_from_text(R"({"adapter":"Wi-Fi","servers":[]})");
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error(), "invalid type: map, expected a sequence");

  auto bad = dns_settings_from_text(
      R"([{"adapter":"A","servers":[]},{"adapter":"B","servers":[],"x":0}])");
  ASSERT_FALSE(bad);
  // The second element's fault comes back as that element's error, with no index or position
  // added.
  EXPECT_EQ(bad.error(), dns_setting_unknown_field("x"));
  EXPECT_EQ(dns_setting_unknown_field("x"), "unknown field `x`, expected `adapter` or `servers`");
}

// Every IPv4 server of the value counts, however many: what is kept is what undo restores.
TEST(DnsSetting, NameServerValuesYieldEveryIpv4AddressInOrder) {
  // The dereference assumes each literal parses; every one used here is a plain dotted address.
  auto ip = [](const char* text) { return *base::parse_ipv4(text); };
  struct Case {
    std::string text;
    std::vector<base::Ipv4> servers;
  } cases[] = {
      {"", {}},
      {"\r\n", {}},
      {"1.1.1.1,8.8.8.8\r\n", {ip("1.1.1.1"), ip("8.8.8.8")}},
      {"192.168.1.1 fe80::1 10.0.0.1", {ip("192.168.1.1"), ip("10.0.0.1")}},
      {" 1.0.0.1 ,, 9.9.9.9\t\n", {ip("1.0.0.1"), ip("9.9.9.9")}},
      {"1.1.1.1,2.2.2.2,3.3.3.3,4.4.4.4,5.5.5.5,6.6.6.6",
       {ip("1.1.1.1"), ip("2.2.2.2"), ip("3.3.3.3"), ip("4.4.4.4"), ip("5.5.5.5"), ip("6.6.6.6")}},
      {"01.1.1.1,300.1.1.1,dns.example", {}},
  };
  // Commas, spaces, tabs and line ends all separate entries; IPv6 addresses, host names, leading
  // zeros and octets above 255 are skipped rather than failing the whole value.
  for (const auto& c : cases) EXPECT_EQ(parse_name_servers(c.text), c.servers) << c.text;
}

}  // namespace
}  // namespace tovrin::protocol
