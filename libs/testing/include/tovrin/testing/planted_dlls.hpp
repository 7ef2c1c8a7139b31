#pragma once

// For Windows tests of the programs' DLL search: the planted DLLs of tools/planted-dll put beside
// a program, Wine told to prefer them as Windows would, what each reported, and where a running
// process loaded a DLL from.

#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::test_support {

// Copies the planted DLLs named (L"iphlpapi") from `planted` (the folder tools/planted-dll builds
// them in) into `folder`.
inline void plant_dlls(const std::filesystem::path& planted, const std::filesystem::path& folder,
                       std::initializer_list<const wchar_t*> dlls) {
  for (const wchar_t* dll : dlls) {
    const std::wstring file = std::wstring(dll) + L".dll";
    std::filesystem::copy_file(planted / file, folder / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// What the planted DLLs in `folder` reported: one "<dll> <program>" line per load, none when
// nothing loaded them.
inline std::string planted_reports(const std::filesystem::path& folder) {
  return read_file(folder / "planted.txt");
}

// Wine prefers its own copy of a system DLL to one in the program's folder; told to prefer the one
// the search finds (for these programs and DLLs only, while this lives), it looks where Windows
// does. Only for DLLs that Wine's own system DLLs do not import when a program starts (its
// user32.dll imports version.dll, which Windows' does not): those it would then take from the
// program's folder before the program could restrict the search.
class PreferFoundDlls {
 public:
  PreferFoundDlls(std::vector<std::wstring> programs, std::initializer_list<const wchar_t*> dlls)
      : programs_(std::move(programs)) {
    for (const auto& program : programs_) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, (root(program) + L"\\DllOverrides").c_str(), 0,
                          nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        continue;
      }
      const wchar_t order[] = L"native,builtin";
      for (const wchar_t* dll : dlls) {
        RegSetValueExW(key, dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
      }
      RegCloseKey(key);
    }
  }
  ~PreferFoundDlls() {
    for (const auto& program : programs_) RegDeleteTreeW(HKEY_CURRENT_USER, root(program).c_str());
  }
  PreferFoundDlls(const PreferFoundDlls&) = delete;
  PreferFoundDlls& operator=(const PreferFoundDlls&) = delete;

 private:
  static std::wstring root(const std::wstring& program) {
    return L"Software\\Wine\\AppDefaults\\" + program;
  }
  std::vector<std::wstring> programs_;
};

// The file process `pid` has loaded for the DLL named `dll` ("version.dll"), or empty when it has
// not loaded one.
inline std::filesystem::path loaded_module(DWORD pid, std::wstring_view dll) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snapshot == INVALID_HANDLE_VALUE) return {};
  std::filesystem::path found;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32FirstW(snapshot, &entry); more && found.empty();
       more = Module32NextW(snapshot, &entry)) {
    if (CompareStringOrdinal(entry.szModule, -1, dll.data(), static_cast<int>(dll.size()), TRUE) ==
        CSTR_EQUAL) {
      found = entry.szExePath;
    }
  }
  CloseHandle(snapshot);
  return found;
}

// Whether `file` lies directly in the system folder (System32), where every DLL of a system name
// must come from (compared as Windows compares names).
inline bool in_system_folder(const std::filesystem::path& file) {
  const std::wstring folder = file.parent_path().wstring();
  const std::wstring system = win::to_wide(win::system_folder());
  return !system.empty() &&
         CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), system.c_str(),
                              static_cast<int>(system.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace tovrin::test_support
