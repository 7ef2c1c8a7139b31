#include "win32_file_system.hpp"

#include <windows.h>

#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::platform_windows {

using win::from_wide_wtf8;
using win::to_wide;
using win::UniqueHandle;

namespace {

// All three share modes, so an open here never stops other processes from reading, writing or
// deleting the same file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Joins the FILETIME halves, high half on top: high 1 and low 5 give 4294967301.
std::int64_t filetime(const FILETIME& ft) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime);
}

}  // namespace

// Converts to UTF-16, leaves device and already-prefixed paths as they are, turns slashes around,
// then prefixes drive-absolute and UNC paths.
std::wstring extended_path(std::string_view path) {
  std::wstring p = to_wide(path);
  if (p.starts_with(L"\\\\?\\") || p.starts_with(L"\\\\.\\")) return p;
  for (auto& c : p) {
    if (c == L'/') c = L'\\';
  }
  // Needs the backslash after the colon, so "C:/Temp/x" becomes "\\?\C:\Temp\x" while
  // drive-relative "C:x" is left alone.
  if (p.size() >= 3 && p[1] == L':' && p[2] == L'\\') return L"\\\\?\\" + p;
  // Drops the two leading backslashes: "//srv/share/f" becomes "\\?\UNC\srv\share\f".
  if (p.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + p.substr(2);
  // Relative, rooted and drive-relative paths keep their form, with backslashes only.
  return p;
}

std::optional<std::vector<std::string>> Win32FileSystem::list(const std::string& folder) const {
  std::wstring pattern = extended_path(folder);
  // The separator is added only when missing, so a root such as "C:\" yields "\\?\C:\*".
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  // Basic info skips the short 8.3 name, and the large-fetch flag asks for larger directory reads.
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty folder still lists (with nothing in it).
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
    // Any other failure, such as denied access, gives no list at all, which callers can tell apart
    // from an empty folder.
    return std::nullopt;
  }
  std::vector<std::string> names;
  // A do-while, because FindFirstFileExW has already filled data with the first entry.
  do {
    std::wstring_view name = data.cFileName;
    // continue in a do-while still reaches the FindNextFileW condition, so skipping these entries
    // does not stall the loop.
    if (name == L"." || name == L"..") continue;
    // WTF-8 keeps names with unpaired surrogates, so they convert back through to_wide to the same
    // path.
    names.push_back(from_wide_wtf8(name));
  } while (FindNextFileW(find, &data));
  // Find handles need FindClose rather than CloseHandle, so this one is not kept in a
  // UniqueHandle.
  FindClose(find);
  return names;
}

std::optional<EntryInfo> Win32FileSystem::entry_info(const std::string& path) const {
  std::wstring p = extended_path(path);
  // Access 0 reads only metadata; backup semantics lets folders open, and the reparse-point flag
  // opens a link itself, so its attributes describe the link rather than its target.
  UniqueHandle f(CreateFileW(p.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (f.valid()) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(f.get(), &info)) return std::nullopt;
    return EntryInfo{info.dwFileAttributes, filetime(info.ftLastWriteTime),
                     (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
  }
  DWORD error = GetLastError();
  // Only these two errors mean the entry exists but cannot be opened; a missing path or any other
  // error gives nothing.
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return std::nullopt;
  // Held open without sharing, or not ours to open: the folder's entry still tells.
  WIN32_FIND_DATAW data;
  // The path holds no wildcard, so the search returns just this entry as its parent folder records
  // it.
  HANDLE find = FindFirstFileW(p.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  return EntryInfo{data.dwFileAttributes, filetime(data.ftLastWriteTime),
                   (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

bool Win32FileSystem::leads_to_folder(const std::string& path) const {
  std::wstring p = extended_path(path);
  // Without the reparse-point flag the open follows links, so a junction to a folder counts and a
  // broken link gives false.
  UniqueHandle f(CreateFileW(p.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!f.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(f.get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> Win32FileSystem::read_file(const std::string& path,
                                                      std::uint64_t max_bytes) const {
  std::wstring p = extended_path(path);
  UniqueHandle f(CreateFileW(p.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > max_bytes) {
    return std::nullopt;
  }
  std::string bytes;
  // The size seen now is only a hint; the loop reads to the real end of file.
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  DWORD got = 0;
  while (true) {
    if (!ReadFile(f.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
    // A synchronous ReadFile that succeeds with 0 bytes is at end of file.
    if (got == 0) break;
    bytes.append(buffer, got);
    // A file that grows while it is read is still held to the limit.
    if (bytes.size() > max_bytes) return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> Win32FileSystem::final_path(const std::string& path) const {
  std::wstring p = extended_path(path);
  UniqueHandle f(CreateFileW(p.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!f.valid()) return std::nullopt;
  std::wstring out(512, L'\0');
  while (true) {
    DWORD n = GetFinalPathNameByHandleW(f.get(), out.data(), static_cast<DWORD>(out.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    // On success n excludes the terminating zero; when the buffer is too small n is the size
    // needed including it, so n below the size means the path fit.
    if (n < out.size()) {
      out.resize(n);
      return from_wide_wtf8(out);
    }
    // For a 700-character path the first call returns 701, the buffer grows to 702, and the second
    // call returns 700, which fits.
    out.resize(n + 1);
  }
}

bool Win32FileSystem::delete_file(const std::string& path) const {
  std::wstring p = extended_path(path);
  if (DeleteFileW(p.c_str())) return true;
  // Other errors, such as a missing file, end here with false.
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  // Read-only files refuse the plain delete; delete them through a handle of their own, which
  // never follows a reparse point.
  UniqueHandle f(CreateFileW(p.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                             kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr));
  if (!f.valid()) return false;
  FILE_DISPOSITION_INFO_EX ex{};
  ex.Flags = 0x13;  // DELETE | POSIX_SEMANTICS | IGNORE_READONLY_ATTRIBUTE
  // FileDispositionInfoEx (21); MinGW's headers hide the name behind a build number.
  if (SetFileInformationByHandle(f.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &ex,
                                 sizeof ex)) {
    return true;
  }
  // Systems without that call (older Windows 10, Wine): lift the read-only flag on the same
  // handle, delete, and put the flag back if the delete is refused.
  FILE_BASIC_INFO basic{};
  // If the attributes cannot be read or the file is not read-only, the denial has another cause,
  // so nothing is changed.
  if (!GetFileInformationByHandleEx(f.get(), FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  FILE_BASIC_INFO writable = basic;
  writable.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  // Clearing the only attribute would leave 0, so NORMAL is written instead; apart from that only
  // the read-only bit differs from what was read.
  if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(f.get(), FileBasicInfo, &writable, sizeof writable)) return false;
  // Marks the file for deletion when its handle closes, which happens as f leaves scope on return.
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (SetFileInformationByHandle(f.get(), FileDispositionInfo, &dispose, sizeof dispose)) {
    return true;
  }
  // Puts back the original attributes on the same handle; whatever this call returns, the method
  // reports failure.
  SetFileInformationByHandle(f.get(), FileBasicInfo, &basic, sizeof basic);
  return false;
}

}  // namespace tovrin::platform_windows
