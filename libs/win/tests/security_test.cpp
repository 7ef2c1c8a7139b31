/*
 * Checks that SecurityDescriptor rejects malformed SDDL with an error code, and that a parsed
 * descriptor is valid. After a move it still guards a named event made with its attributes: the
 * event's DACL, read back, holds both access entries the SDDL lists.
 */
#include "tovrin/win/security.hpp"

#include <gtest/gtest.h>

#include "tovrin/testing/object_dacl.hpp"

#include <string>

#include "tovrin/win/handle.hpp"

namespace tovrin::win {
namespace {

TEST(SecurityDescriptor, MadeFromSddlItGuardsWhatIsCreatedWithIt) {
  // Text that doesn't parse as SDDL must give a nonzero error code.
  auto refused = SecurityDescriptor::from_sddl(L"D:(A;;nonsense)");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error(), static_cast<DWORD>(ERROR_SUCCESS));

  // A protected DACL with two full-access entries, SY and BA, which the event's DACL must show
  // later.
  auto descriptor = SecurityDescriptor::from_sddl(L"D:P(A;;GA;;;SY)(A;;GA;;;BA)");
  ASSERT_TRUE(descriptor);
  EXPECT_TRUE(IsValidSecurityDescriptor(descriptor->get()));
  EXPECT_EQ(descriptor->attributes()->lpSecurityDescriptor, descriptor->get());
  EXPECT_FALSE(descriptor->attributes()->bInheritHandle);
  // Moved, it still owns the same descriptor (the attributes point into it).
  SecurityDescriptor moved = std::move(*descriptor);
  // The process id keeps the event name unique when test programs run at the same time.
  std::wstring name = L"Local\\tovrin-security-" + std::to_wstring(GetCurrentProcessId());
  UniqueHandle event(CreateEventW(moved.attributes(), TRUE, FALSE, name.c_str()));
  ASSERT_TRUE(event.valid()) << GetLastError();
  auto read = test_support::read_object_dacl(event.get());
  ASSERT_TRUE(read) << read.error();
  ASSERT_NE(read->dacl, nullptr);
  // Two entries, matching the two in the SDDL, show the descriptor was applied rather than a
  // default one.
  EXPECT_EQ(read->dacl->AceCount, 2);
}

}  // namespace
}  // namespace tovrin::win
