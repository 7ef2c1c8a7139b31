// Which language the host's own dialogs speak: the page's, once it said which, else the user's
// Windows languages; and the file that keeps the page's language between starts.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "portable/dialog_language.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::webhost::detail {
namespace {

constexpr std::uint16_t kEnglishUs = 0x0409;
constexpr std::uint16_t kUkrainianUa = 0x0422;

TEST(DialogLanguage, ThePagesChoiceWinsElseAnyUkrainianWindowsLanguage) {
  struct Case {
    const char* name;
    std::optional<Language> page;
    std::uint16_t display;
    std::vector<std::string> preferred;
    Language expected;
  };
  const Case cases[] = {
      // Chose Ukrainian in the app on an English Windows, and the other way round.
      {"page uk", Language::uk, kEnglishUs, {"en-US"}, Language::uk},
      {"page en", Language::en, kUkrainianUa, {"uk-UA"}, Language::en},
      {"display uk", std::nullopt, kUkrainianUa, {}, Language::uk},
      {"preferred uk-UA", std::nullopt, kEnglishUs, {"en-US", "uk-UA"}, Language::uk},
      {"preferred uk", std::nullopt, kEnglishUs, {"uk"}, Language::uk},
      {"preferred UK_ua", std::nullopt, kEnglishUs, {"UK_ua"}, Language::uk},
      {"english only", std::nullopt, kEnglishUs, {"en-US", "en-GB"}, Language::en},
      // Tags that only begin with the letters are other languages.
      {"not ukrainian", std::nullopt, kEnglishUs, {"ukr", "u", "", "en-UK"}, Language::en},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dialog_language(c.page, c.display, c.preferred), c.expected) << c.name;
  }
}

TEST(DialogLanguage, TheFileKeepsWhatThePageSaidAndIgnoresAnythingElse) {
  test_support::TempDir dir("dialog-language-");
  const auto app_data = dir.path() / "Tovrin";
  EXPECT_EQ(read_page_language(app_data), std::nullopt);  // neither folder nor file yet

  ASSERT_TRUE(save_page_language(app_data, Language::uk).has_value());
  EXPECT_EQ(read_page_language(app_data), Language::uk);
  ASSERT_TRUE(save_page_language(app_data, Language::en).has_value());
  EXPECT_EQ(read_page_language(app_data), Language::en);

  for (const char* text : {"", "de", "uk\n", "ukrainian", "EN"}) {
    std::ofstream(app_data / kPageLanguageFile, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(read_page_language(app_data), std::nullopt) << text;
  }
  EXPECT_EQ(language_named("uk"), Language::uk);
  EXPECT_EQ(language_named("en"), Language::en);
  EXPECT_EQ(language_named("uk-UA"), std::nullopt);
}

TEST(DialogLanguage, AFolderThatCannotBeMadeIsAnError) {
  test_support::TempDir dir("dialog-language-");
  std::ofstream(dir.path() / "file") << "x";
  const auto result = save_page_language(dir.path() / "file" / "Tovrin", Language::uk);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find("cannot create"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace tovrin::webhost::detail
