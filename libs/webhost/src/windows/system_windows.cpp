// The user's folders and background jobs on Windows.

// windows.h first: the other two need its definitions.
// clang-format off
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include "../system.hpp"
#include "tovrin/base/fatal.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/win/text.hpp"
#include "tovrin/win/thread.hpp"

namespace tovrin::webhost::detail {
namespace {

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

}  // namespace

std::expected<Folders, std::string> system_folders(const std::string& identifier) {
  TOVRIN_TRY(roaming, known_folder(FOLDERID_RoamingAppData));
  TOVRIN_TRY(local, known_folder(FOLDERID_LocalAppData));
  return Folders{*roaming / identifier, *local / identifier, *local / identifier / "cache"};
}

void start_job(std::move_only_function<void()> job) {
  // A native thread: MinGW's detached std::thread is now and then lost before it runs.
  if (!win::start_detached(std::move(job))) {
    base::fatal("unable to start a background job: " + win::system_error_text(GetLastError()));
  }
}

}  // namespace tovrin::webhost::detail
