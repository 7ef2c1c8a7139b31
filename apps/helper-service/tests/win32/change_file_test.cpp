#include "change_file.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "tovrin/testing/test_env.hpp"

namespace tovrin::service {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// The access list the file is created with: LocalSystem and the administrators, nothing for
// anyone else, nothing inherited. (Wine keeps no access lists of files, so the file's own cannot
// be read back here.)
TEST(ChangeFile, OnlyLocalSystemAndAdministratorsMayTouchIt) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(kChangeFileSddl, SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl != nullptr);
  std::vector<std::wstring> who;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    LPWSTR sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(&ace->SidStart, &sid));
    who.emplace_back(sid);
    LocalFree(sid);
  }
  LocalFree(descriptor);
  EXPECT_EQ(who, (std::vector<std::wstring>{L"S-1-5-18", L"S-1-5-32-544"}));
}

TEST(ChangeFile, SavedWholeThroughANewFile) {
  TempDir dir;
  auto path = dir.path() / "changes.json";
  ChangeFile file(path);
  auto none = file.load();
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);

  // A file there before is replaced whole.
  write_file(path, "planted");
  ASSERT_TRUE(file.save("{\"changes\":[]}\n"));
  auto loaded = file.load();
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, "{\"changes\":[]}\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "changes.json.new"));

  ASSERT_TRUE(file.save("second"));
  EXPECT_EQ(read_file(path), "second");

  // A folder that is not there: the system's text.
  ChangeFile nowhere(dir.path() / "missing" / "changes.json");
  auto failed = nowhere.save("x");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().ends_with("(os error 3)")) << failed.error();
}

}  // namespace
}  // namespace tovrin::service
