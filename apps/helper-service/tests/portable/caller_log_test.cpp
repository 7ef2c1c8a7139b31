#include "caller_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tovrin::service {
namespace {

using Clock = CallerLog::Clock;
using std::chrono::seconds;

TEST(CallerLog, AThousandRefusalsOfOnePathMakeTwoLines) {
  std::vector<std::string> lines;
  CallerLog log([&](std::string_view line) { lines.emplace_back(line); });
  Clock::time_point t{};
  const std::string path = "C:\\Users\\me\\Downloads\\tovrin-app.exe";
  for (int i = 0; i < 1000; ++i) log.refused(path, t + std::chrono::milliseconds(50 * i));
  // The first at once; the rest within its minute wait for it to end.
  EXPECT_EQ(lines, std::vector<std::string>{
                       "rejected caller \"C:\\\\Users\\\\me\\\\Downloads\\\\tovrin-app.exe\""});
  auto due = log.tick(t + seconds(30));
  ASSERT_TRUE(due);
  EXPECT_EQ(*due, t + seconds(60));
  EXPECT_EQ(lines.size(), 1u);
  due = log.tick(t + seconds(60));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "rejected caller \"C:\\\\Users\\\\me\\\\Downloads\\\\tovrin-app.exe\" (999 times)");
  // A quiet minute after that forgets the path: its next refusal is logged at once.
  ASSERT_TRUE(due);
  EXPECT_FALSE(log.tick(t + seconds(120)));
  log.refused(path, t + seconds(121));
  EXPECT_EQ(lines.size(), 3u);
}

TEST(CallerLog, EachPathHasItsMinuteAndNoCountIsLost) {
  std::vector<std::string> lines;
  CallerLog log([&](std::string_view line) { lines.emplace_back(line); });
  Clock::time_point t{};
  log.refused("C:\\a\\tovrin-app.exe", t);
  log.refused("C:\\b\\tovrin-app.exe", t + seconds(1));
  log.refused("C:\\a\\tovrin-app.exe", t + seconds(2));
  log.refused("", t + seconds(3));  // a caller that could not be told
  // A refusal a minute after the last line is logged at once with what it stands for.
  log.refused("C:\\a\\tovrin-app.exe", t + seconds(61));
  log.refused("C:\\b\\tovrin-app.exe", t + seconds(62));
  log.flush();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "rejected caller \"C:\\\\a\\\\tovrin-app.exe\"",
                       "rejected caller \"C:\\\\b\\\\tovrin-app.exe\"",
                       "rejected caller \"\"",
                       "rejected caller \"C:\\\\a\\\\tovrin-app.exe\" (2 times)",
                       "rejected caller \"C:\\\\b\\\\tovrin-app.exe\"",
                   }));
}

TEST(CallerLog, PathsBeyondTheLimitAreCountedTogether) {
  std::vector<std::string> lines;
  CallerLog log([&](std::string_view line) { lines.emplace_back(line); });
  Clock::time_point t{};
  for (std::size_t i = 0; i < CallerLog::kPaths + 500; ++i) {
    log.refused("C:\\" + std::to_string(i) + "\\tovrin-app.exe", t);
  }
  log.flush();
  ASSERT_EQ(lines.size(), CallerLog::kPaths + 2);
  EXPECT_EQ(lines[CallerLog::kPaths], "rejected callers of other paths");
  EXPECT_EQ(lines.back(), "rejected callers of other paths (499 times)");
}

// A program that copies itself to a new path every second to be refused, for an hour: a line a
// minute for each of the few paths followed and one for the rest, whatever the number of copies;
// at most nine lines of at most 1 KiB a minute, so a megabyte of log takes hours.
TEST(CallerLog, NewPathsEverySecondEarnNoLineOfTheirOwn) {
  std::size_t lines = 0;
  CallerLog log([&](std::string_view) { ++lines; });
  Clock::time_point t{};
  for (int second = 0; second < 3600; ++second) {
    log.refused("C:\\copy" + std::to_string(second) + "\\tovrin-app.exe", t);
    log.tick(t);
    t += std::chrono::seconds(1);
  }
  log.flush();
  EXPECT_LE(lines, 61u * 9u);
}

// The app's lines, rejected or served, as fast as it can send them: kBurst at once, then one a
// minute that stands for the rest. Its path in other capitals is the same caller; a refusal of a
// caller keeps its own minute.
TEST(CallerLog, AnAllowedCallerWritesItsBurstThenOneLineAMinute) {
  std::vector<std::string> lines;
  CallerLog log([&](std::string_view line) { lines.emplace_back(line); });
  Clock::time_point t{};
  const std::string app = "C:\\Program Files\\Tovrin\\tovrin-app.exe";
  const std::string shouted = "C:\\PROGRAM FILES\\TOVRIN\\TOVRIN-APP.EXE";
  for (int i = 0; i < 600; ++i) {
    const auto n = std::to_string(i);
    log.answered(i % 3 == 2 ? shouted : app,
                 i % 2 ? "rejected (" + std::to_string(16000 + i) + " bytes): unknown variant"
                       : "set_machine_startup \"Gone " + n +
                             "\" enabled=false: NotFound item not found: Gone " + n,
                 t + std::chrono::milliseconds(15 * i));
    if (i == 10) log.refused(app, t + seconds(1));
  }
  log.tick(t + seconds(30));
  ASSERT_EQ(lines.size(), CallerLog::kBurst + 1);
  EXPECT_EQ(lines[0],
            "set_machine_startup \"Gone 0\" enabled=false: NotFound item not found: Gone 0");
  EXPECT_EQ(lines[11], "rejected caller \"C:\\\\Program Files\\\\Tovrin\\\\tovrin-app.exe\"");
  EXPECT_EQ(lines.back(), "rejected (16063 bytes): unknown variant");
  log.tick(t + seconds(60));
  ASSERT_EQ(lines.size(), CallerLog::kBurst + 2);
  EXPECT_EQ(lines.back(),
            "536 requests of caller \"C:\\\\Program Files\\\\Tovrin\\\\tovrin-app.exe\" not logged "
            "one by one, the last: rejected (16599 bytes): unknown variant");
  // One more within the next minute waits for it; alone, it is written as it is.
  log.answered(app, "ping: ok", t + seconds(70));
  EXPECT_EQ(lines.size(), CallerLog::kBurst + 2);
  log.tick(t + seconds(120));
  EXPECT_EQ(lines.back(), "ping: ok");
}

// Valid requests for a missing entry whose 255-character name the log must escape, ten a second
// for an hour: the log gets the burst and then a line a minute, each cut to the limit; some
// 130 KB, where writing every line would have rotated the log away within seconds.
TEST(CallerLog, AnHourOfLongLinesWritesLittleAndEachLineIsBounded) {
  std::size_t count = 0, bytes = 0, longest = 0;
  CallerLog log([&](std::string_view line) {
    ++count;
    bytes += line.size();
    longest = std::max(longest, line.size());
  });
  std::string name;
  for (int i = 0; i < 255; ++i) name += "\u2060";
  const std::string line =
      "set_machine_startup \"" + name + "\" enabled=false: NotFound item not found: " + name;
  Clock::time_point t{};
  for (int i = 0; i < 36000; ++i) {
    auto now = t + std::chrono::milliseconds(100 * i);
    log.answered("C:\\Program Files\\Tovrin\\tovrin-app.exe", line, now);
    if (i % 10 == 0) log.tick(now);
  }
  log.flush();
  EXPECT_LE(count, CallerLog::kBurst + 61);
  EXPECT_LE(longest, CallerLog::kLineLimit + 32);
  EXPECT_LT(bytes, 150'000u);
}

// A line of several kilobytes is cut once: its note counts every byte left out, whether it is
// written alone or as the last of a count. Cut twice, the note counted only the second cut's few
// bytes.
TEST(CallerLog, ALongLineIsCutOnceAndItsNoteCountsAllItLeftOut) {
  std::vector<std::string> lines;
  CallerLog log([&](std::string_view line) { lines.emplace_back(line); });
  Clock::time_point t{};
  const std::string app = "C:\\Program Files\\Tovrin\\tovrin-app.exe";
  const std::string line = "enable_adapters: Failed os error: " + std::string(5000, 'e');
  // The part before the note and the number in it.
  const auto split = [](const std::string& written) {
    const std::string marker = " \u2026 (";
    const auto at = written.rfind(marker);
    EXPECT_NE(at, std::string::npos) << written;
    EXPECT_TRUE(written.ends_with(" more bytes)")) << written;
    return std::pair{written.substr(0, at), std::stoull(written.substr(at + marker.size()))};
  };
  for (std::uint32_t i = 0; i < CallerLog::kBurst + 2; ++i) log.answered(app, line, t);
  ASSERT_EQ(lines.size(), CallerLog::kBurst);
  const auto [kept, left_out] = split(lines[0]);
  EXPECT_EQ(kept.size(), CallerLog::kLineLimit);
  EXPECT_EQ(kept + std::string(left_out, 'e'), line);

  log.tick(t + seconds(60));
  ASSERT_EQ(lines.size(), CallerLog::kBurst + 1);
  const std::string prefix =
      "2 requests of caller \"C:\\\\Program Files\\\\Tovrin\\\\tovrin-app.exe\" not logged one by "
      "one, the last: ";
  const auto [count_kept, count_left_out] = split(lines.back());
  EXPECT_TRUE(count_kept.starts_with(prefix)) << count_kept;
  EXPECT_EQ(count_kept.size(), CallerLog::kLineLimit);
  EXPECT_EQ(count_kept.size() + count_left_out, prefix.size() + line.size());
}

}  // namespace
}  // namespace tovrin::service
