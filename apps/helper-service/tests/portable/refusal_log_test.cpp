#include "refusal_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin::service {
namespace {

using Clock = RefusalLog::Clock;
using std::chrono::seconds;

TEST(RefusalLog, AThousandRefusalsOfOnePathMakeTwoLines) {
  std::vector<std::string> lines;
  RefusalLog log([&](std::string_view line) { lines.emplace_back(line); });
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

TEST(RefusalLog, EachPathHasItsMinuteAndNoCountIsLost) {
  std::vector<std::string> lines;
  RefusalLog log([&](std::string_view line) { lines.emplace_back(line); });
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

TEST(RefusalLog, PathsBeyondTheLimitAreCountedTogether) {
  std::vector<std::string> lines;
  RefusalLog log([&](std::string_view line) { lines.emplace_back(line); });
  Clock::time_point t{};
  for (std::size_t i = 0; i < RefusalLog::kPaths + 500; ++i) {
    log.refused("C:\\" + std::to_string(i) + "\\tovrin-app.exe", t);
  }
  log.flush();
  ASSERT_EQ(lines.size(), RefusalLog::kPaths + 2);
  EXPECT_EQ(lines[RefusalLog::kPaths], "rejected callers of other paths");
  EXPECT_EQ(lines.back(), "rejected callers of other paths (499 times)");
}

// 600 rejected lines from the app in nine seconds: two lines in the log, and the refusals of a
// caller that is not allowed keep their own minute.
TEST(RefusalLog, RejectedRequestsAreCountedPerCaller) {
  std::vector<std::string> lines;
  RefusalLog log([&](std::string_view line) { lines.emplace_back(line); });
  Clock::time_point t{};
  const std::string app = "C:\\Program Files\\Tovrin\\tovrin-app.exe";
  for (int i = 0; i < 600; ++i) {
    log.rejected(app, "rejected (" + std::to_string(16000 + i) + " bytes): unknown variant",
                 t + std::chrono::milliseconds(15 * i));
    if (i == 10) log.refused(app, t + seconds(1));
  }
  log.tick(t + seconds(30));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "rejected (16000 bytes): unknown variant",
                       "rejected caller \"C:\\\\Program Files\\\\Tovrin\\\\tovrin-app.exe\"",
                   }));
  log.tick(t + seconds(60));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2],
            "rejected 599 requests of caller \"C:\\\\Program Files\\\\Tovrin\\\\tovrin-app.exe\", "
            "the last: rejected (16599 bytes): unknown variant");
  // One more within the next minute is written alone, as it is.
  log.rejected(app, "rejected: request too large or incomplete", t + seconds(70));
  log.flush();
  EXPECT_EQ(lines.back(), "rejected: request too large or incomplete");
}

}  // namespace
}  // namespace tovrin::service
