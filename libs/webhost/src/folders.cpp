#include <tovrin/webhost/folders.hpp>

#include <cstdlib>

#include "tovrin/base/result.hpp"

#ifdef _WIN32
// windows.h first: the other two need its definitions.
// clang-format off
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
// clang-format on
#endif

namespace tovrin::webhost {
namespace {

#ifdef _WIN32
[[nodiscard]] std::expected<std::filesystem::path, std::string> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  if (FAILED(hr)) {
    CoTaskMemFree(raw);
    return std::unexpected(std::string("the user's application data folder is unknown"));
  }
  std::filesystem::path p(raw);
  CoTaskMemFree(raw);
  return p;
}
#else
// An XDG base folder: the variable when it holds an absolute path, else $HOME/<fallback>.
[[nodiscard]] std::expected<std::filesystem::path, std::string> xdg_folder(const char* variable,
                                                                           const char* fallback) {
  if (const char* v = std::getenv(variable); v && *v && std::filesystem::path(v).is_absolute()) {
    return std::filesystem::path(v);
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::unexpected(std::string("the home folder is unknown"));
  return std::filesystem::path(home) / fallback;
}
#endif

}  // namespace

std::expected<Folders, std::string> resolve_folders(const Context& context) {
  if (context.identifier.empty()) return std::unexpected(std::string("no application identifier"));
  if (context.data_base) {
    const auto app = *context.data_base / context.identifier;
    return Folders{app, app / "webview", app / "webview-cache"};
  }
#ifdef _WIN32
  TOVRIN_TRY(roaming, known_folder(FOLDERID_RoamingAppData));
  TOVRIN_TRY(local, known_folder(FOLDERID_LocalAppData));
  return Folders{*roaming / context.identifier, *local / context.identifier,
                 *local / context.identifier / "cache"};
#else
  TOVRIN_TRY(data, xdg_folder("XDG_DATA_HOME", ".local/share"));
  TOVRIN_TRY(cache, xdg_folder("XDG_CACHE_HOME", ".cache"));
  const auto app = *data / context.identifier;
  return Folders{app, app / "webview", *cache / context.identifier / "webview"};
#endif
}

}  // namespace tovrin::webhost
