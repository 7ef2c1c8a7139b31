/*
 * Checks two text helpers. Exit codes print in decimal up to 0x7FFFFFFF and in lowercase hex from
 * the high bit up. Ping output counts as a reply only when it holds an uppercase "TTL=", wherever
 * that sits.
 */
#include <gtest/gtest.h>

#include "tool_texts.hpp"

namespace tovrin::platform_windows {
namespace {

TEST(ExitCodes, DecimalBelowTheHighBitHexAbove) {
  EXPECT_EQ(exit_code_text(1), "exit code: 1");
  EXPECT_EQ(exit_code_text(0x7FFFFFFF), "exit code: 2147483647");
  EXPECT_EQ(exit_code_text(0x80000000u), "exit code: 0x80000000");
  EXPECT_EQ(exit_code_text(0xC0000005u), "exit code: 0xc0000005");
}

TEST(Ping, OnlyAReplyLineCounts) {
  EXPECT_TRUE(ping_output_has_reply("Reply from 192.168.1.1: bytes=32 time<1ms TTL=64\r\n"));
  EXPECT_TRUE(ping_output_has_reply("\xFF\xFETTL=1"));
  EXPECT_FALSE(ping_output_has_reply("Request timed out.\r\nttl=64"));
  EXPECT_FALSE(ping_output_has_reply(""));
}

}  // namespace
}  // namespace tovrin::platform_windows
