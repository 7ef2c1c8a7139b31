/*
 * Turns the runtime's start errors into a cause and the user-facing text for that cause. cause_of
 * maps an HRESULT to a StartCause, and texts_of holds the English and Ukrainian templates for each
 * cause. start_failure_text fills a template with the product, the runtime page and the data
 * folder, then appends the raw detail. Two further texts cover a runtime that stopped and a page
 * that failed again after its reload, and language_for reads a Windows language id to choose
 * between the two languages.
 */
#include "start_failure.hpp"

#include <fmt/format.h>

namespace tovrin::webhost::detail {

namespace {

// HRESULT_FROM_WIN32 of the Windows errors, and the storage codes of the same meaning. What the
// runtime means by each is its own: ERROR_DISK_FULL from it says too many older versions of it
// are still held by running web views, not that a disk is full.
constexpr std::uint32_t kAccessDenied = 0x80070005u;         // ERROR_ACCESS_DENIED, E_ACCESSDENIED
constexpr std::uint32_t kStorageAccessDenied = 0x80030005u;  // STG_E_ACCESSDENIED
constexpr std::uint32_t kFileNotFound = 0x80070002u;         // ERROR_FILE_NOT_FOUND: no runtime
constexpr std::uint32_t kProductUninstalled = 0x8007064Eu;   // ERROR_PRODUCT_UNINSTALLED
constexpr std::uint32_t kFileExists = 0x80070050u;  // ERROR_FILE_EXISTS: the data folder is a file
constexpr std::uint32_t kOldVersionsInUse = 0x80070070u;   // ERROR_DISK_FULL
constexpr std::uint32_t kHandleDiskFull = 0x80070027u;     // ERROR_HANDLE_DISK_FULL
constexpr std::uint32_t kStorageMediumFull = 0x80030070u;  // STG_E_MEDIUMFULL

constexpr std::uint16_t kUkrainian = 0x22;  // LANG_UKRAINIAN, the primary language id

}  // namespace

// Matches the exact 32-bit value, so a code that differs only in its severity or facility bits
// gets the general cause.
StartCause cause_of(std::uint32_t hresult) {
  switch (hresult) {
    // Codes with the same meaning share a cause, so the storage form of a denied access reads like
    // the Windows form.
    case kAccessDenied:
    case kStorageAccessDenied:
      return StartCause::access_denied;
    case kFileNotFound:
    case kProductUninstalled:
      return StartCause::no_runtime;
    case kFileExists:
      return StartCause::data_folder_is_file;
    case kOldVersionsInUse:
      return StartCause::old_versions_in_use;
    // Not in the runtime's own table: a write into the data folder that found no room.
    case kHandleDiskFull:
    case kStorageMediumFull:
      return StartCause::disk_full;
    default:
      // Any code not listed here gives the general message, success codes included.
      return StartCause::failed;
  }
}

bool worth_retrying(std::uint32_t hresult) {
  // Every code except kAborted and kInvalidState is worth another try.
  return hresult != kAborted && hresult != kInvalidState;
}

Language language_for(std::uint16_t language_id) {
  // Keeps the low ten bits, the primary language. 0x0422 gives 0x22 and therefore uk; any id with
  // other low bits gives en.
  return (language_id & 0x3FF) == kUkrainian ? Language::uk : Language::en;
}

namespace {

// Each message in both languages; {0} is the product, {1} the runtime's download page, {2} the
// web view's data folder.
struct Texts {
  std::string_view en;
  std::string_view uk;
};

// cause_of never returns runtime_too_old, so that text is reached only when the cause is passed in
// directly.
Texts texts_of(StartCause cause) {
  switch (cause) {
    case StartCause::no_runtime:
      return {
          "{0} needs the Microsoft Edge WebView2 Runtime to show its window, and cannot use it on "
          "this PC.\n\n"
          "The runtime comes with Windows 11 and with current updates of Windows 10. It can also "
          "be installed free of charge from Microsoft: {1} (choose the Evergreen Runtime). Then "
          "start {0} again.",
          "{0} не може показати своє вікно: для цього потрібен Microsoft Edge WebView2 Runtime, а "
          "на цьому комп'ютері його не вдалося використати.\n\n"
          "Він є у Windows 11 і в оновленій Windows 10. Його також можна безкоштовно встановити із "
          "сайту Microsoft: {1} (виберіть Evergreen Runtime). Потім знову запустіть {0}."};
    case StartCause::runtime_too_old:
      return {
          "{0} needs the Microsoft Edge WebView2 Runtime to show its window, and the one on this "
          "PC is too old.\n\n"
          "Windows Update normally keeps it current. The newest one can also be installed free of "
          "charge from Microsoft: {1} (choose the Evergreen Runtime). Then start {0} again.",
          "{0} не може показати своє вікно: версія Microsoft Edge WebView2 Runtime на цьому "
          "комп'ютері застаріла.\n\n"
          "Зазвичай WebView2 Runtime оновлюється через Центр оновлення Windows. Нову версію також "
          "можна безкоштовно встановити із сайту Microsoft: {1} (виберіть Evergreen Runtime). "
          "Потім "
          "знову запустіть {0}."};
    case StartCause::access_denied:
      return {
          "{0} cannot show its window: Windows denied access to the folder where {0} keeps its "
          "window's data.\n\n"
          "Check that your account may write to that folder (a security program may be blocking "
          "it), then start {0} again.",
          "{0} не може показати своє вікно: Windows відмовила в доступі до папки, де {0} зберігає "
          "дані свого вікна.\n\n"
          "Переконайтеся, що ваш обліковий запис має право записувати в цю папку (її може "
          "блокувати антивірусна програма), і знову запустіть {0}."};
    case StartCause::disk_full:
      return {
          "{0} cannot show its window: the disk that holds its data is full.\n\n"
          "Free up some space on that disk (for example, empty the Recycle Bin), then start {0} "
          "again.",
          "{0} не може показати своє вікно: на диску, де зберігаються його дані, не залишилося "
          "місця.\n\n"
          "Звільніть трохи місця на цьому диску (наприклад, очистьте кошик) і знову запустіть "
          "{0}."};
    case StartCause::old_versions_in_use:
      return {
          "{0} cannot show its window: the Microsoft Edge WebView2 Runtime has been updated, and "
          "programs that are still running keep too many of its older versions in use.\n\n"
          "Close the other programs that show web pages in their own windows, or restart the "
          "computer, then start {0} again.",
          "{0} не може показати своє вікно: Microsoft Edge WebView2 Runtime оновився, а запущені "
          "програми досі використовують забагато його старих версій.\n\n"
          "Закрийте інші програми, що показують вебсторінки у власних вікнах, або перезавантажте "
          "комп'ютер, а потім знову запустіть {0}."};
    // Only this message uses {2}, so only it shows the data folder's path.
    case StartCause::data_folder_is_file:
      return {
          "{0} cannot show its window: a file stands where the folder for its window's data must "
          "be:\n{2}\n\n"
          "Move or rename that file, then start {0} again.",
          "{0} не може показати своє вікно: там, де має бути папка для даних його вікна, є "
          "файл:\n{2}\n\n"
          "Перемістіть або перейменуйте цей файл і знову запустіть {0}."};
    case StartCause::failed:
      // Falls through to the general text below, which also covers any value outside the listed
      // causes.
      break;
  }
  return {
      "{0} cannot show its window: the Microsoft Edge WebView2 Runtime did not start.\n\n"
      "Start {0} again. If this keeps happening, restart the computer.",
      "{0} не може показати своє вікно: не вдалося запустити Microsoft Edge WebView2 Runtime.\n\n"
      "Знову запустіть {0}. Якщо це повторюється, перезавантажте комп'ютер."};
}

}  // namespace

std::string start_failure_text(StartCause cause, std::string_view product, std::string_view detail,
                               Language language, std::string_view data_folder) {
  // Any language other than uk gives English.
  const bool uk = language == Language::uk;
  const Texts texts = texts_of(cause);
  // The template is chosen at run time, so it goes through fmt::runtime and its placeholders are
  // checked only when formatting. Templates without {2} ignore the data folder. The product and
  // detail go in as arguments, so braces inside them are printed rather than read as placeholders.
  // The English result ends with a blank line, "Details: " and the detail.
  return fmt::format(
      "{}\n\n{}: {}",
      fmt::format(fmt::runtime(uk ? texts.uk : texts.en), product, kRuntimePage, data_folder),
      uk ? "Подробиці" : "Details", detail);
}

std::string runtime_stopped_text(std::string_view product, Language language) {
  if (language == Language::uk) {
    // These format strings are literals, so fmt checks them when the program is built.
    return fmt::format(
        "{0} закривається: Microsoft Edge WebView2 Runtime, який показує його вікно, несподівано "
        "зупинився.\n\n"
        "Знову запустіть {0}. Якщо це повторюється, перевстановіть WebView2 Runtime із сайту {1}.",
        product, kRuntimePage);
  }
  // Both versions of this message point to the runtime page {1} for a new install.
  return fmt::format(
      "{0} has to close: the Microsoft Edge WebView2 Runtime that shows its window stopped "
      "unexpectedly.\n\nStart {0} again. If this keeps happening, install the runtime again from "
      "{1}.",
      product, kRuntimePage);
}

// Unlike start_failure_text, this message and the one above carry no cause and no detail.
std::string page_failed_text(std::string_view product, Language language) {
  if (language == Language::uk) {
    return fmt::format(
        "{0} закривається: його вікно знову перестало працювати навіть після повторного "
        "завантаження.\n\nЗнову запустіть {0}.",
        product);
  }
  // Uses only {0}; the product name is the single argument.
  return fmt::format(
      "{0} has to close: its page stopped working again after a reload.\n\nStart {0} again.",
      product);
}

}  // namespace tovrin::webhost::detail
