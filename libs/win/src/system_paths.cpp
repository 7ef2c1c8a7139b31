/*
 * Finds the system, Windows and Program Files folders and joins tool file names onto them to build
 * absolute program paths. system_folder and windows_folder share one grow-and-retry helper. The
 * Program Files folder comes from the known-folder API rather than the environment. Every path
 * falls back to an empty string if its folder can't be found.
 */
#include "tovrin/win/system_paths.hpp"

#include <windows.h>

#include <shlobj.h>

#include <vector>

#include "tovrin/win/text.hpp"

namespace tovrin::win {
namespace {

// fn must return the length without the terminator on success, or the size needed when the buffer
// is too short. The n + 1 resize leaves room for either count.
template <class Fn>
std::string folder_from(Fn fn) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    UINT n = fn(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return from_wide_wtf8(std::wstring_view(buffer.data(), n));
    buffer.resize(n + 1);
  }
}

// An empty folder yields an empty path rather than a bare file name such as "explorer.exe", which
// could resolve against the current folder.
std::string join(std::string folder, std::string_view rest) {
  if (folder.empty()) return {};
  // Adds a separator only if the folder doesn't already end in one, so "C:\\" plus "x.exe" stays
  // "C:\\x.exe".
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  folder += rest;
  return folder;
}

}  // namespace

std::string system_folder() {
  return folder_from([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); });
}

std::string windows_folder() {
  return folder_from([](wchar_t* b, UINT n) { return GetSystemWindowsDirectoryW(b, n); });
}

std::string program_files_folder() {
  // The known-folder API is used instead of the ProgramFiles variable, so the result doesn't
  // follow a changed environment.
  wchar_t* path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, KF_FLAG_DONT_VERIFY, nullptr, &path)) &&
      path) {
    out = from_wide_wtf8(path);
  }
  // Freed whether or not the call succeeded; CoTaskMemFree accepts nullptr.
  CoTaskMemFree(path);
  return out;
}

std::string system_tool(std::string_view file_name) {
  return join(system_folder(), file_name);
}

std::string powershell_program() {
  return join(system_folder(), "WindowsPowerShell\\v1.0\\powershell.exe");
}

std::string explorer_program() {
  return join(windows_folder(), "explorer.exe");
}

std::string defender_scanner_program() {
  return join(program_files_folder(), "Windows Defender\\MpCmdRun.exe");
}

}  // namespace tovrin::win
