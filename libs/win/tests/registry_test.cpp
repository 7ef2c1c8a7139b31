// Reading registry values, against the Wine prefix's registry.
#include "tovrin/win/registry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tovrin::win {
namespace {

// A key of this test program alone, removed with everything under it at the end.
class ScratchKey {
 public:
  ScratchKey() : path_(L"Software\\TovrinTest\\Win-" + std::to_wstring(GetCurrentProcessId())) {
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    key_.out(), nullptr);
  }
  ~ScratchKey() {
    key_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
  }
  const std::wstring& path() const { return path_; }
  void set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  void text(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
    set(name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }

 private:
  std::wstring path_;
  UniqueKey key_;
};

TEST(RegistryValues, TextAndNumbersAreReadByType) {
  ScratchKey key;
  key.text(L"", L"default");
  key.text(L"expand", L"%LOCALAPPDATA%\\Tool", REG_EXPAND_SZ);
  key.set(L"multi", REG_MULTI_SZ, L"a\0b\0", 5 * sizeof(wchar_t));
  std::wstring long_text(5000, L'x');
  key.text(L"long", long_text);
  const std::uint64_t qword = 1;
  key.set(L"qword", REG_DWORD, &qword, 8);
  key.set(L"binary", REG_BINARY, "\1\0\0\0", 4);

  auto k = open_key(HKEY_CURRENT_USER, key.path(), KEY_READ);
  ASSERT_TRUE(k);
  EXPECT_EQ(read_text(k->get(), L""), "default");
  EXPECT_EQ(read_text(k->get(), L"expand"), "%LOCALAPPDATA%\\Tool");
  EXPECT_EQ(read_text(k->get(), L"multi"), "a\nb");
  EXPECT_EQ(read_text(k->get(), L"long")->size(), 5000u);
  EXPECT_EQ(read_number(k->get(), L"qword"), std::unexpected(ERROR_INVALID_DATA));
  EXPECT_EQ(read_number(k->get(), L"binary"), std::unexpected(ERROR_BAD_FILE_TYPE));
  EXPECT_EQ(read_number(k->get(), L"missing"), std::unexpected(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(open_key(HKEY_CURRENT_USER, key.path() + L"\\missing", KEY_READ).error(),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace tovrin::win
