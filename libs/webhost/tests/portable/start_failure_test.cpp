// What the Windows window says when the web view cannot be had: the cause read from the error
// code, which failures are tried again, and the texts in both languages.

#include <gtest/gtest.h>

#include "portable/start_failure.hpp"

namespace tovrin::webhost::detail {
namespace {

TEST(StartFailure, TheCauseAndWhetherToTryAgainComeFromTheErrorCode) {
  struct Case {
    std::uint32_t code;
    StartCause cause;
    bool retry;
  };
  const Case cases[] = {
      {0x80070005u, StartCause::access_denied, true},  // E_ACCESSDENIED
      {0x80030005u, StartCause::access_denied, true},  // STG_E_ACCESSDENIED
      // The runtime's own ERROR_DISK_FULL: older versions of it held by running web views.
      {0x80070070u, StartCause::old_versions_in_use, true},
      {0x80070027u, StartCause::disk_full, true},            // ERROR_HANDLE_DISK_FULL
      {0x80030070u, StartCause::disk_full, true},            // STG_E_MEDIUMFULL
      {0x80070002u, StartCause::no_runtime, true},           // ERROR_FILE_NOT_FOUND
      {0x8007064Eu, StartCause::no_runtime, true},           // ERROR_PRODUCT_UNINSTALLED
      {0x80070050u, StartCause::data_folder_is_file, true},  // ERROR_FILE_EXISTS
      {0x80004005u, StartCause::failed, true},               // E_FAIL
      {0x80070003u, StartCause::failed, true},               // ERROR_PATH_NOT_FOUND
      {kAborted, StartCause::failed, false},
      {kInvalidState, StartCause::failed, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cause_of(c.code), c.cause) << std::hex << c.code;
    EXPECT_EQ(worth_retrying(c.code), c.retry) << std::hex << c.code;
  }
}

TEST(StartFailure, UkrainianForEveryUkrainianLocaleEnglishOtherwise) {
  EXPECT_EQ(language_for(0x0422), Language::uk);  // uk-UA
  EXPECT_EQ(language_for(0x0022), Language::uk);  // Ukrainian, neutral
  EXPECT_EQ(language_for(0x0409), Language::en);  // en-US
  EXPECT_EQ(language_for(0x0419), Language::en);  // ru-RU
  EXPECT_EQ(language_for(0x0415), Language::en);  // pl-PL
  EXPECT_EQ(language_for(0x0000), Language::en);
}

// Only a missing or old runtime sends the user to the download; every text names the product,
// ends with the technical detail and is whole in both languages.
TEST(StartFailure, EachCauseHasItsOwnMessageInBothLanguages) {
  struct Case {
    StartCause cause;
    const char* en;
    const char* uk;
    bool download;
  };
  const Case cases[] = {
      {StartCause::no_runtime,
       "Tovrin needs the Microsoft Edge WebView2 Runtime to show its window, and cannot use it",
       "Tovrin не може показати своє вікно: для цього потрібен Microsoft Edge WebView2 Runtime",
       true},
      {StartCause::runtime_too_old, "and the one on this PC is too old",
       "версія Microsoft Edge WebView2 Runtime на цьому комп'ютері застаріла", true},
      {StartCause::access_denied, "Windows denied access to the folder where Tovrin keeps",
       "Windows відмовила в доступі до папки, де Tovrin зберігає дані свого вікна", false},
      {StartCause::disk_full, "the disk that holds its data is full", "не залишилося місця", false},
      {StartCause::old_versions_in_use, "keep too many of its older versions in use",
       "використовують забагато його старих версій", false},
      {StartCause::data_folder_is_file, "a file stands where the folder for its window's data",
       "там, де має бути папка для даних його вікна, є файл", false},
      {StartCause::failed, "the Microsoft Edge WebView2 Runtime did not start",
       "не вдалося запустити Microsoft Edge WebView2 Runtime", false},
  };
  for (const auto& c : cases) {
    const std::string en = start_failure_text(c.cause, "Tovrin", "error 0x1", Language::en);
    const std::string uk = start_failure_text(c.cause, "Tovrin", "error 0x1", Language::uk);
    EXPECT_NE(en.find(c.en), std::string::npos) << en;
    EXPECT_NE(uk.find(c.uk), std::string::npos) << uk;
    EXPECT_TRUE(en.ends_with("\n\nDetails: error 0x1")) << en;
    EXPECT_TRUE(uk.ends_with("\n\nПодробиці: error 0x1")) << uk;
    for (const auto& text : {en, uk}) {
      EXPECT_EQ(text.find(kRuntimePage) != std::string::npos, c.download) << text;
      EXPECT_TRUE(text.starts_with("Tovrin ")) << text;
      EXPECT_EQ(text.find("{"), std::string::npos) << text;
    }
    // Windows' own names, as the Ukrainian texts use them elsewhere.
    EXPECT_EQ(uk.find("налаштування"), std::string::npos) << uk;
  }
  EXPECT_NE(start_failure_text(StartCause::runtime_too_old, "Tovrin", "x", Language::uk)
                .find("WebView2 Runtime оновлюється через Центр оновлення Windows"),
            std::string::npos);
  EXPECT_NE(start_failure_text(StartCause::access_denied, "Tovrin", "x", Language::uk)
                .find("має право записувати"),
            std::string::npos);
  EXPECT_NE(start_failure_text(StartCause::disk_full, "Tovrin", "x", Language::uk).find("кошик"),
            std::string::npos);
  // Older runtime versions in use are not helped by freeing space; a file in the folder's place is
  // named, so the user can find it.
  for (const auto language : {Language::en, Language::uk}) {
    const auto held = start_failure_text(StartCause::old_versions_in_use, "Tovrin", "x", language);
    EXPECT_EQ(held.find("Recycle Bin"), std::string::npos) << held;
    EXPECT_EQ(held.find("кошик"), std::string::npos) << held;
    const auto taken = start_failure_text(StartCause::data_folder_is_file, "Tovrin", "x", language,
                                          "C:\\Users\\a\\AppData\\Local\\com.tovrin.app");
    EXPECT_NE(taken.find(":\nC:\\Users\\a\\AppData\\Local\\com.tovrin.app\n"), std::string::npos)
        << taken;
  }

  EXPECT_TRUE(runtime_stopped_text("Tovrin", Language::en)
                  .starts_with("Tovrin has to close: the Microsoft Edge WebView2 Runtime"));
  // Says what happens, not that someone has to close it.
  EXPECT_TRUE(runtime_stopped_text("Tovrin", Language::uk).starts_with("Tovrin закривається: "));
  EXPECT_NE(runtime_stopped_text("Tovrin", Language::uk).find(kRuntimePage), std::string::npos);
  EXPECT_TRUE(page_failed_text("Tovrin", Language::en)
                  .starts_with("Tovrin has to close: its page stopped working again"));
  EXPECT_TRUE(page_failed_text("Tovrin", Language::uk)
                  .starts_with("Tovrin закривається: його вікно знову перестало працювати"));
}

}  // namespace
}  // namespace tovrin::webhost::detail
