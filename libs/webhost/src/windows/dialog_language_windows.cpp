// The language of the host's own dialogs on Windows: the page's language kept in the application
// data folder, else the user's display and preferred languages.

#include "dialog_language_windows.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <tovrin/webhost/folders.hpp>

#include "../portable/dialog_language.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::webhost::detail {

namespace {

// The user's preferred UI languages as tags ("uk-UA"), most preferred first; none when Windows
// cannot tell.
std::vector<std::string> preferred_languages() {
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
    return {};
  }
  std::wstring names(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
  // A list of names, each ended by a null, ended by one more null.
  std::vector<std::string> tags;
  for (std::size_t start = 0; start < names.size() && names[start] != L'\0';) {
    const std::size_t end = names.find(L'\0', start);
    tags.push_back(win::from_wide(names.substr(start, end - start)));
    start = end == std::wstring::npos ? names.size() : end + 1;
  }
  return tags;
}

}  // namespace

Language dialog_language_of(const Context& context) {
  std::optional<Language> page;
  if (auto folders = resolve_folders(context)) page = read_page_language(folders->app_data);
  return dialog_language(page, GetUserDefaultUILanguage(), preferred_languages());
}

}  // namespace tovrin::webhost::detail
