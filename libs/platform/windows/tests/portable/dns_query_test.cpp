/*
 * Checks how DNS questions are built and how replies are judged. build_dns_query turns a name into
 * a whole query packet, or an empty result when the name cannot be encoded. dns_reply_resolves
 * looks only at the 12-byte header of a reply and compares it with the ID that every query
 * carries.
 */
#include "dns_query.hpp"

#include <gtest/gtest.h>

namespace tovrin::platform_windows {
namespace {

TEST(DnsQuery, AskForTheARecordOfTheNameWithoutTrailingDots) {
  auto q = build_dns_query("Example.COM..");
  ASSERT_TRUE(q);
  // The header holds the fixed ID bytes, flags 0x0100 (recursion desired), one question and no
  // other records. Then comes each label as a length byte plus its bytes with case kept, a zero
  // root byte, type 1 (A) and class 1 (IN). The two trailing dots add no empty label.
  const std::vector<std::uint8_t> want{0x50, 0x43, 0x01, 0x00, 0,   1,   0,   0,   0,   0,
                                       0,    0,    7,    'E',  'x', 'a', 'm', 'p', 'l', 'e',
                                       3,    'C',  'O',  'M',  0,   0,   1,   0,   1};
  EXPECT_EQ(*q, want);
  std::string long_label(63, 'a');
  // 12 header bytes, 1 + 63 for the longest allowed label, 1 + 1 for "b", the root byte and 4
  // bytes of type and class: 83 in all.
  EXPECT_EQ(build_dns_query(long_label + ".b")->size(), 12u + 64 + 2 + 1 + 4);
}

TEST(DnsQuery, NamesThatCannotBeEncoded) {
  // Refused here: no label at all, an empty label at either end or between dots, and a byte above
  // ASCII such as a UTF-8 é.
  for (const char* name : {"", ".", "...", "a..b", ".a", "caf\xC3\xA9.example"}) {
    EXPECT_FALSE(build_dns_query(name)) << name;
  }
  // A 64-byte label is one past the 63-byte limit that a length byte allows.
  EXPECT_FALSE(build_dns_query(std::string(64, 'a') + ".com"));
}

TEST(DnsReply, OnlyAnAnsweredResponseToOurQueryResolves) {
  // ID, flags (QR, RD, RA), counts: 1 question, 1 answer.
  const std::vector<std::uint8_t> ok{0x50, 0x43, 0x81, 0x80, 0, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_TRUE(dns_reply_resolves(ok.data(), ok.size()));
  // Copies the good reply, sets one byte and judges the copy.
  auto with = [&](std::size_t i, std::uint8_t v) {
    auto r = ok;
    r[i] = v;
    return dns_reply_resolves(r.data(), r.size());
  };
  EXPECT_FALSE(with(0, 0x51));  // another ID
  // The second ID byte must match as well.
  EXPECT_FALSE(with(1, 0x44));
  EXPECT_FALSE(with(2, 0x01));  // not a response
  // Response code 3 sits in the low bits of the fourth byte.
  EXPECT_FALSE(with(3, 0x83));  // no such name
  EXPECT_FALSE(with(7, 0x00));  // no answer
  auto many = ok;               // 256 answers: the high byte of ANCOUNT counts too
  many[6] = 1;
  many[7] = 0;
  EXPECT_TRUE(dns_reply_resolves(many.data(), many.size()));
  // A reply one byte short of the header is refused.
  EXPECT_FALSE(dns_reply_resolves(ok.data(), 11));
}

}  // namespace
}  // namespace tovrin::platform_windows
