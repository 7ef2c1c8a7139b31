/*
 * Checks append_log's service.log: one line per text led by Unix seconds and a space, control
 * characters escaped, rotation to service.log.1 once past one mebibyte, and long texts cut near
 * kLogLineLimit with a count of bytes left out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "log_file.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/protocol/quoted.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

TEST(LogFile, OneLinePerTextWithItsTime) {
  TempDir dir;
  auto before = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  append_log(dir.path(), "started");
  // The CR LF must come out as the four characters \r\n so the entry stays on one line.
  append_log(dir.path(), "rejected (3 bytes): a\r\nb");
  auto text = read_file(dir.path() / "service.log");
  auto first_end = text.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  std::string first = text.substr(0, first_end);
  std::string second = text.substr(first_end + 1);
  auto space = first.find(' ');
  ASSERT_NE(space, std::string::npos);
  long long seconds = std::stoll(first.substr(0, space));
  EXPECT_GE(seconds, before);
  // Whole seconds since 1970, with a minute of slack for a slow run.
  EXPECT_LE(seconds, before + 60);
  EXPECT_EQ(first.substr(space), " started");
  EXPECT_EQ(second.substr(second.find(' ')), " rejected (3 bytes): a\\r\\nb\n");
}

TEST(LogFile, RotatesOnlyAboveOneMebibyte) {
  TempDir dir;
  auto log = dir.path() / "service.log";
  auto old = dir.path() / "service.log.1";
  write_file(old, "older\n");
  write_file(log, std::string(1048576, 'x'));
  // Exactly 1048576 bytes is not above the limit, so this append only grows the file.
  append_log(dir.path(), "kept");
  auto grown = read_file(log);
  EXPECT_GT(grown.size(), 1048576u);
  EXPECT_TRUE(grown.ends_with(" kept\n"));
  EXPECT_EQ(read_file(old), "older\n");

  // Now past the limit: the log replaces service.log.1 and its "older" text, and the new file
  // holds just this one line.
  append_log(dir.path(), "fresh");
  auto fresh = read_file(log);
  EXPECT_TRUE(fresh.ends_with(" fresh\n")) << fresh;
  EXPECT_EQ(fresh.find('\n'), fresh.size() - 1);
  EXPECT_TRUE(read_file(old).ends_with(" kept\n"));
}

// A line stands for what happened, not for what a tool printed: a flood is cut to a few
// kilobytes, at a character, with the number of bytes left out.
TEST(LogFile, ALongTextIsCutAtACharacter) {
  TempDir dir;
  std::string huge = "renew_ip: Failed os error: ";
  while (huge.size() < 1000000) huge += "Помилка\x1b";
  append_log(dir.path(), huge);
  auto line = read_file(dir.path() / "service.log");
  line = line.substr(line.find(' ') + 1);
  ASSERT_TRUE(line.ends_with(" more bytes)\n")) << line.substr(line.size() - 60);
  auto cut = line.rfind(" \u2026 (");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_LE(cut, kLogLineLimit);
  EXPECT_GT(cut, kLogLineLimit - 8);
  EXPECT_TRUE(line.starts_with("renew_ip: Failed os error: Помилка\\u{1b}Помилка"));
  // What is kept is whole characters: valid UTF-8 up to the cut.
  auto kept = line.substr(0, cut);
  EXPECT_EQ(base::utf8_lossy(kept), kept);
  auto left_out = std::stoull(line.substr(cut + std::string(" \u2026 (").size()));
  // The count is of the escaped text, so kept plus left out is its whole escaped length.
  EXPECT_EQ(cut + left_out, protocol::escaped_controls(huge).size());
  EXPECT_EQ(log_text("short"), "short");
}

}  // namespace
}  // namespace tovrin::service
