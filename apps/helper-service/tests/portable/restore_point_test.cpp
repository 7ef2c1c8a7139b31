#include <gtest/gtest.h>

#include <vector>

#include "restore_point.hpp"

namespace tovrin::service {
namespace {

TEST(RestorePoint, BeginsThenEndsWithTheSequenceNumber) {
  std::vector<RestorePointCall> calls;
  auto ok = create_restore_point([&](const RestorePointCall& call, RestorePointStatus& status) {
    calls.push_back(call);
    status.sequence = 42;
    return calls.size() == 1;  // the end of the change may fail unnoticed
  });
  EXPECT_TRUE(ok);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].event_type, 100u);
  EXPECT_EQ(calls[0].point_type, 12u);
  EXPECT_EQ(calls[0].sequence, 0);
  EXPECT_EQ(calls[1].event_type, 101u);
  EXPECT_EQ(calls[1].point_type, 12u);
  EXPECT_EQ(calls[1].sequence, 42);
}

TEST(RestorePoint, Failures) {
  auto failing = [](std::uint32_t code) {
    return [code](const RestorePointCall&, RestorePointStatus& status) {
      status.status = code;
      return false;
    };
  };
  EXPECT_EQ(create_restore_point(failing(1058)).error(), PlatformError::not_supported());
  EXPECT_EQ(create_restore_point(failing(112)).error(),
            PlatformError::os("System Restore error 112"));
  EXPECT_EQ(create_restore_point(failing(0x80070005u)).error(),
            PlatformError::os("System Restore error 2147942405"));
  // A system without System Restore at all.
  EXPECT_EQ(create_restore_point(SetRestorePointFn{}).error(), PlatformError::not_supported());
}

}  // namespace
}  // namespace tovrin::service
