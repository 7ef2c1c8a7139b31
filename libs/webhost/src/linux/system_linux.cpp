// The user's folders (the XDG base folders) and background jobs on Linux.

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "../system.hpp"
#include "tovrin/base/fatal.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::webhost::detail {
namespace {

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

}  // namespace

std::expected<Folders, std::string> system_folders(const std::string& identifier) {
  TOVRIN_TRY(data, xdg_folder("XDG_DATA_HOME", ".local/share"));
  TOVRIN_TRY(cache, xdg_folder("XDG_CACHE_HOME", ".cache"));
  const auto app = *data / identifier;
  return Folders{app, app / "webview", *cache / identifier / "webview"};
}

void start_job(std::move_only_function<void()> job) {
  try {
    std::thread([job = std::move(job)]() mutable { job(); }).detach();
  } catch (const std::system_error& e) {
    base::fatal(fmt::format("unable to start a background job: {}", e.what()));
  }
}

}  // namespace tovrin::webhost::detail
