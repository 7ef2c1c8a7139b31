/*
 * Tests that parse_ipv4 accepts only four decimal octets from 0 to 255, with no leading zeros,
 * signs, spaces or extra parts, and that format_ipv4 writes an accepted address back as the same
 * text.
 */
#include "tovrin/base/ipv4.hpp"

#include <gtest/gtest.h>

namespace tovrin::base {
namespace {

TEST(Ipv4, AcceptsStrictDottedDecimal) {
  struct Case {
    const char* text;
    std::array<std::uint8_t, 4> octets;
  } cases[] = {
      {"0.0.0.0", {0, 0, 0, 0}},           {"1.1.1.1", {1, 1, 1, 1}},
      {"192.168.0.10", {192, 168, 0, 10}}, {"255.255.255.255", {255, 255, 255, 255}},
      {"10.0.100.9", {10, 0, 100, 9}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_ipv4(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->octets, c.octets) << c.text;
    // Accepted text never has leading zeros, so formatting the parsed octets must give back the
    // exact input.
    EXPECT_EQ(format_ipv4(*parsed), c.text);
  }
}

TEST(Ipv4, RefusesEverythingElse) {
  for (const char* text :
       {"",          "1.1.1",      "1.1.1.1.1",  "256.1.1.1", "1.1.1.256", "01.1.1.1", "1.1.1.00",
        "1..1.1",    ".1.1.1",     "1.1.1.1.",   " 1.1.1.1",  "1.1.1.1 ",  "+1.1.1.1", "-1.1.1.1",
        "1.1.1.0x1", "1.1.1.1000", "0001.1.1.1", "a.b.c.d",   "1,1,1,1",   "１.1.1.1"}) {
    // Each case breaks one rule: the wrong number of parts, an octet over 255, a leading zero, an
    // empty part, surrounding space, a sign, hex, letters, other separators or a fullwidth digit.
    EXPECT_FALSE(parse_ipv4(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tovrin::base
