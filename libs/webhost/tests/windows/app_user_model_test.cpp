// The app's AppUserModelID registered for the user under Wine: the name and icon Windows heads its
// notifications with, written into the app's own key only, and only when they changed; the icon
// taken from the program's own icon group (test_icons.rc).

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tovrin/win/registry.hpp"
#include "tovrin/win/text.hpp"
#include "windows/app_user_model.hpp"

namespace tovrin::webhost {
namespace {

using detail::app_user_model_key;
using detail::AppUserModel;
using detail::png_icon;
using detail::register_app_user_model;

// The width a PNG's header gives.
std::uint32_t png_width(const std::string& png) {
  if (png.size() < 24) return 0;
  std::uint32_t width = 0;
  for (int i = 16; i < 20; ++i) width = (width << 8) | static_cast<unsigned char>(png[i]);
  return width;
}

TEST(AppUserModel, TheIconIsTheGroupsLargestPngImage) {
  const HMODULE self = GetModuleHandleW(nullptr);
  // png.ico: a 16-pixel bitmap, then PNG images of 48 and 24 pixels.
  auto icon = png_icon(self, 4);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(png_width(*icon), 48u);
  // Bitmaps only, or no such group: none.
  EXPECT_FALSE(png_icon(self, 32512));
  EXPECT_FALSE(png_icon(self, 99));
}

// A value of the key as text, or "(none)".
std::string value_of(const std::wstring& key_path, const wchar_t* name) {
  auto key = win::open_key(HKEY_CURRENT_USER, key_path, KEY_QUERY_VALUE);
  if (!key) return "(none)";
  auto value = win::query_value(key->get(), name);
  if (!value) return "(none)";
  if (value->type != REG_SZ) return "(not REG_SZ)";
  return win::read_text(key->get(), name).value_or("(unreadable)");
}

FILETIME last_written(const std::wstring& key_path) {
  FILETIME written{};
  if (auto key = win::open_key(HKEY_CURRENT_USER, key_path, KEY_QUERY_VALUE)) {
    RegQueryInfoKeyW(key->get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, &written);
  }
  return written;
}

TEST(AppUserModel, RegistersTheNameAndIconForTheUserOnlyInItsOwnKey) {
  const std::string id = "com.tovrin.test.aumid-" + std::to_string(GetCurrentProcessId());
  const std::wstring key = app_user_model_key(id);
  ASSERT_EQ(key, L"Software\\Classes\\AppUserModelId\\" + win::to_wide(id));
  struct Cleanup {
    std::wstring key;
    ~Cleanup() { RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()); }
  } cleanup{key};
  // A value someone else keeps there stays.
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &made, nullptr),
            ERROR_SUCCESS);
  const wchar_t color[] = L"FF202020";
  RegSetValueExW(made, L"IconBackgroundColor", 0, REG_SZ, reinterpret_cast<const BYTE*>(color),
                 sizeof color);
  RegCloseKey(made);

  const std::string icon = "C:\\Users\\Ольга\\AppData\\Local\\" + id + "\\icon.png";
  ASSERT_TRUE(register_app_user_model(AppUserModel{id, "Tovrin", win::to_wide(icon)}));
  EXPECT_EQ(value_of(key, L"DisplayName"), "Tovrin");
  EXPECT_EQ(value_of(key, L"IconUri"), icon);
  EXPECT_EQ(value_of(key, L"IconBackgroundColor"), "FF202020");

  // Again with the same: nothing is written.
  const FILETIME before = last_written(key);
  Sleep(50);
  ASSERT_TRUE(register_app_user_model(AppUserModel{id, "Tovrin", win::to_wide(icon)}));
  const FILETIME after = last_written(key);
  EXPECT_EQ(CompareFileTime(&before, &after), 0);

  // A new name replaces the old (and the key's time shows a write); without an icon the one there
  // stays.
  Sleep(50);
  ASSERT_TRUE(register_app_user_model(AppUserModel{id, "Товрін", {}}));
  const FILETIME renamed = last_written(key);
  EXPECT_NE(CompareFileTime(&after, &renamed), 0);
  EXPECT_EQ(value_of(key, L"DisplayName"), "Товрін");
  EXPECT_EQ(value_of(key, L"IconUri"), icon);
  EXPECT_EQ(value_of(key, L"IconBackgroundColor"), "FF202020");
}

}  // namespace
}  // namespace tovrin::webhost
