#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "log_file.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::read_file;
using test_support::write_file;

TEST(LogFile, OneLinePerTextWithItsTime) {
  TempDir dir;
  auto before = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  append_log(dir.path(), "started");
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
  append_log(dir.path(), "kept");
  auto grown = read_file(log);
  EXPECT_GT(grown.size(), 1048576u);
  EXPECT_TRUE(grown.ends_with(" kept\n"));
  EXPECT_EQ(read_file(old), "older\n");

  append_log(dir.path(), "fresh");
  auto fresh = read_file(log);
  EXPECT_TRUE(fresh.ends_with(" fresh\n")) << fresh;
  EXPECT_EQ(fresh.find('\n'), fresh.size() - 1);
  EXPECT_TRUE(read_file(old).ends_with(" kept\n"));
}

}  // namespace
}  // namespace tovrin::service
