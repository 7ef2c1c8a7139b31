#include "tovrin/win/security.hpp"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <string>

#include "tovrin/win/handle.hpp"

namespace tovrin::win {
namespace {

TEST(SecurityDescriptor, MadeFromSddlItGuardsWhatIsCreatedWithIt) {
  auto refused = SecurityDescriptor::from_sddl(L"D:(A;;nonsense)");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error(), static_cast<DWORD>(ERROR_SUCCESS));

  auto descriptor = SecurityDescriptor::from_sddl(L"D:P(A;;GA;;;SY)(A;;GA;;;BA)");
  ASSERT_TRUE(descriptor);
  EXPECT_TRUE(IsValidSecurityDescriptor(descriptor->get()));
  EXPECT_EQ(descriptor->attributes()->lpSecurityDescriptor, descriptor->get());
  EXPECT_FALSE(descriptor->attributes()->bInheritHandle);
  // Moved, it still owns the same descriptor (the attributes point into it).
  SecurityDescriptor moved = std::move(*descriptor);
  std::wstring name = L"Local\\tovrin-security-" + std::to_wstring(GetCurrentProcessId());
  UniqueHandle event(CreateEventW(moved.attributes(), TRUE, FALSE, name.c_str()));
  ASSERT_TRUE(event.valid()) << GetLastError();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR read = nullptr;
  ASSERT_EQ(GetSecurityInfo(event.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &read),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 2);
  LocalFree(read);
}

}  // namespace
}  // namespace tovrin::win
