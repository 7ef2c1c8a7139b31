/*
 * Gives a test a fresh registry key under HKEY_CURRENT_USER that it can write values into. The key
 * is wiped before use and removed again in the destructor. Copying is deleted, so only one object
 * ever owns the key and deletes it.
 */
#pragma once

// A registry key of one test program alone under HKEY_CURRENT_USER, removed with everything under
// it at the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tovrin/win/handle.hpp"

namespace tovrin::win::testing {

class ScratchKey {
 public:
  // The process id in the path keeps test programs running at the same time apart.
  explicit ScratchKey(const std::wstring& tag = L"Win")
      : path_(L"Software\\TovrinTest\\" + tag + L"-" + std::to_wstring(GetCurrentProcessId())) {
    // Clears whatever a crashed earlier run left under the same path before creating the key.
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    key_.out(), nullptr);
  }
  ~ScratchKey() {
    // The open handle is closed before the tree is deleted.
    key_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
  }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  const std::wstring& path() const { return path_; }
  // ASSERT_EQ needs a void function, and a failure ends only this call, not the test.
  void set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  // The size counts the terminating NUL, as the registry expects for string values.
  void text(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
    set(name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }

 private:
  std::wstring path_;
  UniqueKey key_;
};

}  // namespace tovrin::win::testing
