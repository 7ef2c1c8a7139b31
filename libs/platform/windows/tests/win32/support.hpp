#pragma once

// Helpers for the tests that run the Win32 operations under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_tool_folder.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/child_process.hpp"

namespace tovrin::platform_windows::testing {

namespace fs = std::filesystem;

inline fs::path own_folder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(std::wstring(path, n)).parent_path();
}

// Copies of the fake console tool standing in for the system's tools, with their scripts and
// logs in a fresh folder named by TOVRIN_FAKE_TOOLS. The platform names every tool by its
// absolute path in the system's folders: a platform made with options() runs the copy instead of
// each tool asked for here (matched by file name), and every other program as asked. PowerShell
// needs no redirection: the test set-up put the fake at its real path in the test prefix.
class FakeTools : public test_support::FakeToolFolder {
 public:
  explicit FakeTools(std::initializer_list<const wchar_t*> names)
      : state_(std::make_shared<State>()) {
    fs::create_directories(folder() / "bin");
    for (const wchar_t* name : names) {
      fs::path to = folder() / "bin" / name;
      fs::copy_file(tool(), to, fs::copy_options::overwrite_existing);
      state_->copies.emplace_back(lower(fs::path(name).string()), to.string());
    }
  }
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;

  // The platform's options with its tools and its program starter redirected as above.
  WindowsPlatformOptions options(WindowsPlatformOptions base = {}) const {
    base.tools = std::make_shared<Runner>(state_);
    base.start_program = [state = state_](const std::string& program,
                                          const std::vector<std::string>& args) {
      return win::start_program(state->redirect(program), args);
    };
    return base;
  }
  // Every program the platform asked for, as it named it.
  std::vector<std::string> asked() const {
    std::lock_guard lock(state_->mu);
    return state_->asked;
  }

  // For programs that are started and not waited for: their log line, once it is there.
  std::vector<base::Json> wait_for_runs(const std::string& name, std::size_t count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      auto got = runs(name);
      if (got.size() >= count) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return runs(name);
  }

 private:
  static std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  struct State {
    std::mutex mu;
    std::vector<std::pair<std::string, std::string>> copies;  // file name, copy
    std::vector<std::string> asked;
    std::string redirect(const std::string& program) {
      std::lock_guard lock(mu);
      asked.push_back(program);
      std::string name = lower(fs::path(program).filename().string());
      for (const auto& [file, copy] : copies) {
        if (file == name) return copy;
      }
      return program;
    }
  };
  class Runner : public base::ToolRunner {
   public:
    explicit Runner(std::shared_ptr<State> state) : state_(std::move(state)) {}
    base::ToolResult run(const base::ToolCommand& command) override {
      base::ToolCommand copy = command;
      copy.program = state_->redirect(command.program);
      return win::SystemToolRunner().run(copy);
    }

   private:
    std::shared_ptr<State> state_;
  };

  std::shared_ptr<State> state_;
};

// Values under one registry key, written and read back by the tests.
class RegistryPlace {
 public:
  RegistryPlace(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {}

  void set(const std::wstring& name, DWORD type, const void* data, DWORD size) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void text(const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ) const {
    set(name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  void number(const std::wstring& name, DWORD value) const {
    set(name, REG_DWORD, &value, sizeof value);
  }
  bool exists() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }
  // The raw data of a value, or nothing.
  std::optional<std::string> raw(const std::wstring& name, DWORD* type = nullptr) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::string data(4096, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    DWORD t = 0;
    LSTATUS s = RegQueryValueExW(key, name.c_str(), nullptr, &t,
                                 reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (s != ERROR_SUCCESS) return std::nullopt;
    if (type) *type = t;
    data.resize(size);
    return data;
  }

 protected:
  HKEY root_;
  std::wstring path_;
};

// A registry key that the test owns: whatever was there is moved aside at the start (the key
// then does not exist) and put back at the end. Only for keys that no other test program of
// the build uses, since the test programs share one Wine prefix and may run at once.
class ScratchKey : public RegistryPlace {
 public:
  ScratchKey(HKEY root, std::wstring path) : RegistryPlace(root, std::move(path)) {
    static int counter = 0;
    backup_ = L"Software\\TovrinTestBackup\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++counter);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      HKEY backup = nullptr;
      RegCreateKeyExW(HKEY_CURRENT_USER, backup_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &backup, nullptr);
      had_ = RegCopyTreeW(key, nullptr, backup) == ERROR_SUCCESS;
      RegCloseKey(backup);
      RegCloseKey(key);
    }
    RegDeleteTreeW(root_, path_.c_str());
    RegDeleteKeyW(root_, path_.c_str());
  }
  ~ScratchKey() {
    RegDeleteTreeW(root_, path_.c_str());
    RegDeleteKeyW(root_, path_.c_str());
    if (!had_) return;
    HKEY backup = nullptr, key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, backup_.c_str(), 0, KEY_READ, &backup) == ERROR_SUCCESS &&
        RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      RegCopyTreeW(backup, nullptr, key);
    }
    if (key) RegCloseKey(key);
    if (backup) RegCloseKey(backup);
    RegDeleteTreeW(HKEY_CURRENT_USER, backup_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, backup_.c_str());
  }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  void create() const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

 private:
  std::wstring backup_;
  bool had_ = false;
};

// Values of a shared key (the Run keys, which other programs of the build may use too): only
// the values this test writes are removed, at the start and at the end.
class ScratchValues : public RegistryPlace {
 public:
  ScratchValues(HKEY root, std::wstring path, std::vector<std::wstring> names)
      : RegistryPlace(root, std::move(path)), names_(std::move(names)) {
    erase();
  }
  ~ScratchValues() { erase(); }
  ScratchValues(const ScratchValues&) = delete;
  ScratchValues& operator=(const ScratchValues&) = delete;

 private:
  void erase() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, path_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    for (const auto& n : names_) RegDeleteValueW(key, n.c_str());
    RegCloseKey(key);
  }
  std::vector<std::wstring> names_;
};

// Sets a variable of this process's environment (as Windows keeps it) for one scope.
class ScopedWideEnv {
 public:
  ScopedWideEnv(const wchar_t* name, const std::optional<std::wstring>& value) : name_(name) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    if (n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) old_ = std::wstring(buf, n);
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedWideEnv() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  ScopedWideEnv(const ScopedWideEnv&) = delete;
  ScopedWideEnv& operator=(const ScopedWideEnv&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// A FILETIME count `seconds_ago` before now.
inline FILETIME filetime_ago(double seconds_ago) {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  ULARGE_INTEGER v;
  v.LowPart = now.dwLowDateTime;
  v.HighPart = now.dwHighDateTime;
  v.QuadPart -= static_cast<ULONGLONG>(seconds_ago * 10000000.0);
  return {v.LowPart, v.HighPart};
}

// Writes a file and dates its last write `seconds_ago`.
inline void dated_file(const fs::path& path, const std::string& content, double seconds_ago) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME t = filetime_ago(seconds_ago);
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

}  // namespace tovrin::platform_windows::testing
