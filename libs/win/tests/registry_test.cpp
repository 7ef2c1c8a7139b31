// Reading registry values, against the Wine prefix's registry.
#include "tovrin/win/registry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scratch_key.hpp"

namespace tovrin::win {
namespace {

using testing::ScratchKey;

// Writes values of several types into a scratch key and checks that read_text converts each string
// type and a long value, that read_number refuses data of the wrong size or type, and that missing
// values and keys give ERROR_FILE_NOT_FOUND.
TEST(RegistryValues, TextAndNumbersAreReadByType) {
  ScratchKey key;
  key.text(L"", L"default");
  key.text(L"expand", L"%LOCALAPPDATA%\\Tool", REG_EXPAND_SZ);
  // Five wide characters: "a", NUL, "b", NUL and the closing NUL of the list; read back as "a\nb".
  key.set(L"multi", REG_MULTI_SZ, L"a\0b\0", 5 * sizeof(wchar_t));
  std::wstring long_text(5000, L'x');
  // 5000 wide characters are 10002 bytes with the terminator, more than query_value's first
  // 2048-byte buffer, so the grow-and-retry path runs.
  key.text(L"long", long_text);
  const std::uint64_t qword = 1;
  // Eight bytes stored under REG_DWORD; the size doesn't match the type, so the test expects
  // ERROR_INVALID_DATA.
  key.set(L"qword", REG_DWORD, &qword, 8);
  // Four bytes, but REG_BINARY is not a number type; the test expects ERROR_BAD_FILE_TYPE.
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
