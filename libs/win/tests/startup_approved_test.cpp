// The StartupApproved switch, against the Wine prefix's registry.
#include "tovrin/win/startup_approved.hpp"

#include <gtest/gtest.h>

#include <string>

#include "scratch_key.hpp"
#include "tovrin/win/registry.hpp"

namespace tovrin::win {
namespace {

using testing::ScratchKey;

// The switch's key lies below the scratch key and is made by the first write.
class StartupApprovedSwitch : public ::testing::Test {
 protected:
  // Drives the StartupApproved functions against a key path that lies under a scratch key, and
  // uses raw to look at the stored bytes without decoding them. The tests cover a missing key or
  // value reading as on and the exact bytes a write stores. They also cover values that don't
  // decide "off" under the rules shown. Deletion must remove one name only and must succeed even
  // when there is nothing left to delete. The scratch key's destructor removes everything these
  // tests create.
  ScratchKey scratch_{L"Approved"};
  // The path lies several levels under the scratch key, which write_startup_approved must create,
  // and cleanup removes it with the scratch key.
  std::wstring approved_ = scratch_.path() + L"\\Explorer\\StartupApproved\\Run";

  // Reads the stored bytes and type directly, so tests can check what was written without going
  // through read_startup_approved.
  std::expected<RegValue, LSTATUS> raw(std::wstring_view name) const {
    auto key = open_key(HKEY_CURRENT_USER, approved_, KEY_READ);
    if (!key) return std::unexpected(key.error());
    return query_value(key->get(), name);
  }
};

TEST_F(StartupApprovedSwitch, WritesWhatWindowsWritesAndReadsItBack) {
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"), true) << "no key: on";

  ASSERT_TRUE(
      write_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat", false, 0x01D9A1B2C3D4E5F6));
  auto off = raw(L"Chat");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->type, static_cast<DWORD>(REG_BINARY));
  // 0x03 marks off. The FILETIME 0x01D9A1B2C3D4E5F6 then appears low byte first, F6 E5 D4 C3 B2 A1
  // D9 01, after three zero bytes.
  EXPECT_EQ(off->data, std::string("\x03\0\0\0\xF6\xE5\xD4\xC3\xB2\xA1\xD9\x01", 12));
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"), false);
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Other"), true) << "no value: on";

  // Names beyond ASCII reach the registry as UTF-16 and stay apart from the others.
  ASSERT_TRUE(write_startup_approved(HKEY_CURRENT_USER, approved_, L"Телеграм", true, 0));
  // 0x02 marks on; a zero FILETIME leaves the last eight bytes zero.
  EXPECT_EQ(raw(L"Телеграм")->data, std::string("\x02\0\0\0\0\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Телеграм"), true);
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"), false);

  ASSERT_TRUE(write_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat", true, 0));
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"), true);
}

TEST_F(StartupApprovedSwitch, ValuesWindowsDidNotWriteSwitchNothingOff) {
  ASSERT_TRUE(write_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat", false, 0));
  UniqueKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, approved_.c_str(), 0, KEY_SET_VALUE, key.out()),
            ERROR_SUCCESS);
  // A REG_DWORD holding 3 is not the binary form written above, so it must still read as on.
  const DWORD three = 3;
  ASSERT_EQ(RegSetValueExW(key.get(), L"Number", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&three), sizeof three),
            ERROR_SUCCESS);
  // An empty binary value has no flag byte and reads as on.
  ASSERT_EQ(RegSetValueExW(key.get(), L"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // Longer than Windows writes: its first byte still decides.
  const std::string long_off = "\x07" + std::string(4000, '\0');
  ASSERT_EQ(RegSetValueExW(key.get(), L"Long", 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(long_off.data()),
                           static_cast<DWORD>(long_off.size())),
            ERROR_SUCCESS);
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Number"), true);
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Empty"), true);
  // A first byte of 7 reads as off even though the value is 4001 bytes long.
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Long"), false);
}

TEST_F(StartupApprovedSwitch, DeletingRemovesOnlyThatSwitch) {
  // Nothing there yet, not even the key: nothing to do.
  EXPECT_TRUE(delete_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"));
  ASSERT_TRUE(write_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat", false, 0));
  ASSERT_TRUE(write_startup_approved(HKEY_CURRENT_USER, approved_, L"Other", false, 0));
  EXPECT_TRUE(delete_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"));
  EXPECT_EQ(raw(L"Chat").error(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"), true);
  EXPECT_EQ(read_startup_approved(HKEY_CURRENT_USER, approved_, L"Other"), false);
  // Deleting an entry that is already gone still succeeds.
  EXPECT_TRUE(delete_startup_approved(HKEY_CURRENT_USER, approved_, L"Chat"));
}

}  // namespace
}  // namespace tovrin::win
