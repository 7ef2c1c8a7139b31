/*
 * Loads and saves the change record as one whole file. load reads all of it and reports a missing
 * file as no record. save writes a new sibling file with its own access list, flushes it, and
 * moves it over the old one.
 */
#include "change_file.hpp"

#include <windows.h>

#include "tovrin/win/handle.hpp"
#include "tovrin/win/security.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {

using win::system_error_text;
using win::UniqueHandle;

std::expected<std::optional<std::string>, std::string> ChangeFile::load() {
  UniqueHandle file(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    DWORD error = GetLastError();
    // Only a missing file counts as no record yet; any other failure to open is an error.
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return std::unexpected(system_error_text(error));
  }
  std::string text;
  char buffer[8192];
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return std::unexpected(system_error_text(GetLastError()));
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  return text;
}

std::expected<void, std::string> ChangeFile::save(std::string_view text) {
  auto fresh = path_;
  fresh += L".new";
  auto descriptor = win::SecurityDescriptor::from_sddl(kChangeFileSddl);
  if (!descriptor) return std::unexpected(system_error_text(descriptor.error()));
  // An existing file would keep its own access list: the new one is always made anew.
  DeleteFileW(fresh.c_str());
  UniqueHandle file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, descriptor->attributes(),
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD error = file ? 0 : GetLastError();
  if (!file) return std::unexpected(system_error_text(error));
  DWORD written = 0;
  // A short write counts as a failure, and the flush puts the data on disk before the file takes
  // the old one's place.
  if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size() || !FlushFileBuffers(file.get())) {
    error = GetLastError();
    file.reset();
    // A failed new file is removed, and the old record is left untouched.
    DeleteFileW(fresh.c_str());
    return std::unexpected(system_error_text(error));
  }
  file.reset();
  // Replaces the old record in one step; with MOVEFILE_WRITE_THROUGH the call returns only once
  // the move is on disk.
  if (!MoveFileExW(fresh.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileW(fresh.c_str());
    return std::unexpected(system_error_text(error));
  }
  return {};
}

}  // namespace tovrin::service
