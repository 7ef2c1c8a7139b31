#include "restore_point.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin::service {
namespace {

// A System Restore whose calls, and the COM set-up around them, land in one list.
struct FakeSystemRestore {
  std::vector<std::string> calls;
  std::vector<RestorePointCall> points;
  PlatformResult<bool> com = true;
  std::function<bool(const RestorePointCall&, RestorePointStatus&)> answer =
      [](const RestorePointCall&, RestorePointStatus& status) {
        status.sequence = 42;
        return true;
      };

  RestorePointApi api() {
    return {[this] {
              calls.push_back("initialize COM");
              return com;
            },
            [this] { calls.push_back("uninitialize COM"); },
            [this](const RestorePointCall& call, RestorePointStatus& status) {
              calls.push_back(call.event_type == kBeginSystemChange ? "begin" : "end");
              points.push_back(call);
              return answer(call, status);
            }};
  }
};

TEST(RestorePoint, BeginsThenEndsWithTheSequenceNumberInsideCom) {
  FakeSystemRestore restore;
  // The end of the change may fail unnoticed.
  restore.answer = [&](const RestorePointCall&, RestorePointStatus& status) {
    status.sequence = 42;
    return restore.points.size() == 1;
  };
  EXPECT_TRUE(create_restore_point(restore.api()));
  EXPECT_EQ(restore.calls,
            (std::vector<std::string>{"initialize COM", "begin", "end", "uninitialize COM"}));
  ASSERT_EQ(restore.points.size(), 2u);
  EXPECT_EQ(restore.points[0].event_type, 100u);
  EXPECT_EQ(restore.points[0].point_type, 12u);
  EXPECT_EQ(restore.points[0].sequence, 0);
  EXPECT_EQ(restore.points[1].event_type, 101u);
  EXPECT_EQ(restore.points[1].point_type, 12u);
  EXPECT_EQ(restore.points[1].sequence, 42);

  // A thread whose COM is of another kind is not uninitialised by us.
  FakeSystemRestore other;
  other.com = false;
  EXPECT_TRUE(create_restore_point(other.api()));
  EXPECT_EQ(other.calls, (std::vector<std::string>{"initialize COM", "begin", "end"}));
}

TEST(RestorePoint, Failures) {
  auto failing = [](std::uint32_t code) {
    FakeSystemRestore restore;
    restore.answer = [code](const RestorePointCall&, RestorePointStatus& status) {
      status.status = code;
      return false;
    };
    auto result = create_restore_point(restore.api());
    EXPECT_EQ(restore.calls,
              (std::vector<std::string>{"initialize COM", "begin", "uninitialize COM"}));
    return result.error();
  };
  EXPECT_EQ(failing(1058), PlatformError::not_supported());
  EXPECT_EQ(failing(112), PlatformError::os("System Restore error 112"));
  EXPECT_EQ(failing(0x80070005u), PlatformError::os("System Restore error 2147942405"));

  // COM that cannot be set up: System Restore is not called.
  FakeSystemRestore no_com;
  no_com.com = std::unexpected(PlatformError::os("COM: Not enough memory. (os error 14)"));
  EXPECT_EQ(create_restore_point(no_com.api()).error(),
            PlatformError::os("COM: Not enough memory. (os error 14)"));
  EXPECT_EQ(no_com.calls, std::vector<std::string>{"initialize COM"});

  // A system without System Restore at all.
  FakeSystemRestore absent;
  auto api = absent.api();
  api.set_restore_point = {};
  EXPECT_EQ(create_restore_point(api).error(), PlatformError::not_supported());
  EXPECT_TRUE(absent.calls.empty());
}

}  // namespace
}  // namespace tovrin::service
