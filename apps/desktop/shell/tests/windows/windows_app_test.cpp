// The Windows build under Wine: the start-up hook on this PC's platform with the journal in the
// roaming application data folder, and tovrin-app.exe itself (its resources, and its start).

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "../shell_support.hpp"
#include "fake_tool_folder.hpp"
#include "tovrin/base/command_line.hpp"
#include "tovrin/base/unicode.hpp"
#include "tovrin/platform_windows/windows_platform.hpp"
#include "tovrin/testing/journal_steps.hpp"
#include "tovrin/testing/pe_imports.hpp"
#include "tovrin/testing/planted_dlls.hpp"
#include "tovrin/testing/process_window.hpp"
#include "tovrin/webhost/folders.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::shell {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// Only this value of the user's Run keys is touched.
constexpr const wchar_t* kEntry = L"TovrinShellRecoveryTest";

void set_value(const wchar_t* key, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
      ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, kEntry, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void delete_value(const wchar_t* key) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, key, kEntry);
}

// The first byte of the entry's StartupApproved state: 2 enabled, 3 disabled.
int approved_state() {
  BYTE state[12] = {};
  DWORD size = sizeof state;
  if (RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, kEntry, RRF_RT_REG_BINARY, nullptr, state,
                   &size) != ERROR_SUCCESS) {
    return -1;
  }
  return state[0];
}

void remove_journal(const fs::path& app_data) {
  std::error_code ec;
  for (const char* name : {"journal.db", "journal.db-wal", "journal.db-shm"}) {
    fs::remove(app_data / name, ec);
  }
}

TEST(WindowsStartUp, TheHookRunsOnThisPcAndRecoversTheJournalInRoamingAppData) {
  // The folders as the app resolves them, with no test base: roaming AppData\com.tovrin.app.
  auto folders = webhost::resolve_folders(generated_context({}));
  ASSERT_TRUE(folders) << folders.error();
  const char* appdata = std::getenv("APPDATA");
  ASSERT_NE(appdata, nullptr);
  ASSERT_EQ(folders->app_data, fs::path(appdata) / "com.tovrin.app");
  const auto app_data = folders->app_data;
  remove_journal(app_data);

  // A fix left half-done: it switched off a start-up entry of this user, which the recovery must
  // switch on again through the real platform.
  const wchar_t command[] = L"C:\\TovrinShellRecoveryTest.exe";
  set_value(kRunKey, REG_SZ, command, sizeof command);
  const BYTE disabled[12] = {3};
  set_value(kApprovedKey, REG_BINARY, disabled, sizeof disabled);
  struct Cleanup {
    fs::path app_data;
    ~Cleanup() {
      delete_value(kRunKey);
      delete_value(kApprovedKey);
      remove_journal(app_data);
    }
  } cleanup{app_data};
  std::int64_t id = 0;
  {
    auto journal = actions::open_journal(app_data);
    ASSERT_TRUE(journal) << journal.error().display();
    auto inserted = actions::insert_entry(*journal, kNow, "recipe.disable_startup_items");
    ASSERT_TRUE(inserted);
    id = *inserted;
    ASSERT_TRUE(test_support::insert_step(*journal, id, "startup.disable",
                                          R"({"reenable":["HKCU:Run:TovrinShellRecoveryTest"]})"));
  }

  ShellOptions options;
  options.args = {"tovrin-app"};
  options.make_platform = windows_platform_factory();
  options.clock = [] { return kNow; };
  auto host = start_app(options);

  auto state = host->app().state<AppState>();
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->demo);
  EXPECT_NE(dynamic_cast<const platform_windows::WindowsPlatform*>(state->platform.get()), nullptr);
  ASSERT_NE(state->journal, nullptr);
  EXPECT_EQ(approved_state(), 2);
  const auto history = host->invoke("history");
  ASSERT_TRUE(history.ok) << text_of(history);
  ASSERT_EQ(history.value.size(), 1u);
  EXPECT_EQ(history.value[0]["id"], id);
  EXPECT_EQ(history.value[0]["status"], "failed");
}

// ---- tovrin-app.exe ----

const fs::path kApp = TOVRIN_APP;
constexpr WORD kGroupIcon = 14;  // RT_GROUP_ICON
constexpr WORD kManifest = 24;   // RT_MANIFEST

// A module handle for reading the program's resources without running it.
struct Resources {
  HMODULE module = LoadLibraryExW(kApp.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ~Resources() {
    if (module) FreeLibrary(module);
  }
  std::string_view bytes(WORD type, WORD id) const {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found)};
  }
};

TEST(TovrinAppExe, CarriesItsIconsAndManifest) {
  Resources exe;
  ASSERT_NE(exe.module, nullptr) << GetLastError();

  // Icon group 32512: six 32-bit images, 16 to 256 pixels (256 is written as 0).
  const auto group = exe.bytes(kGroupIcon, 32512);
  ASSERT_GE(group.size(), 6u);
  std::uint16_t header[3];
  std::memcpy(header, group.data(), sizeof header);
  EXPECT_EQ(header[1], 1);  // icons, not cursors
  ASSERT_EQ(header[2], 6);
  ASSERT_EQ(group.size(), 6u + 6 * 14);
  std::vector<int> sizes;
  for (int i = 0; i < 6; ++i) {
    const auto* entry = reinterpret_cast<const unsigned char*>(group.data()) + 6 + i * 14;
    EXPECT_EQ(entry[0], entry[1]) << "square";
    sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
    std::uint16_t bits = 0;
    std::memcpy(&bits, entry + 6, sizeof bits);
    EXPECT_EQ(bits, 32) << sizes.back() << " px";
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));

  // The manifest (type 24, id 1): common controls 6 and no elevation.
  const std::string manifest(exe.bytes(kManifest, 1));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos)
      << manifest;
  // Windows 10 and 11, whose behaviour the program asks for.
  EXPECT_NE(manifest.find(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"),
            std::string::npos)
      << manifest;
}

TEST(TovrinAppExe, VersionResourceReadsBack) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(kApp.c_str(), &ignored);
  ASSERT_GT(size, 0u) << GetLastError();
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(kApp.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  ASSERT_GE(len, sizeof(VS_FIXEDFILEINFO));
  // 0.1.0.0: major and minor in the high word, patch and build in the low one.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  // The strings, found through the translation the resource names.
  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &len));
  ASSERT_GE(len, sizeof(Translation));
  wchar_t block[64];
  std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language,
                translation->code_page);
  const std::pair<const wchar_t*, const wchar_t*> strings[] = {
      {L"ProductName", L"Tovrin"}, {L"FileDescription", L"Tovrin"}, {L"CompanyName", L"tovrin"},
      {L"FileVersion", L"0.1.0"},  {L"ProductVersion", L"0.1.0"},
  };
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    const std::wstring path = std::wstring(block) + name;
    ASSERT_TRUE(VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &len));
    EXPECT_EQ(std::wstring(value), expected);
  }
}

// Runs a program with standard error on a pipe (the other streams on NUL); answers its exit code
// and what it wrote there. The pipe is read once the program has ended, not to its end: a window
// program may start Wine's desktop process, which inherits the pipe and keeps it open.
struct Finished {
  DWORD exit_code = 99;
  std::string err;
};
Finished run_program(const fs::path& program, const std::vector<std::wstring>& args,
                     const std::function<void(DWORD process_id)>& while_running = {}) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE err_read = nullptr, err_write = nullptr;
  if (!CreatePipe(&err_read, &err_write, &inherit, 1 << 16)) {
    ADD_FAILURE() << "CreatePipe: " << GetLastError();
    return {};
  }
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = null;
  startup.hStdError = err_write;
  std::wstring command = base::command_line(program.wstring(), args);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(err_write);
  CloseHandle(null);
  Finished finished;
  if (!started) {
    ADD_FAILURE() << "CreateProcessW: " << GetLastError();
  } else {
    if (while_running) while_running(process.dwProcessId);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &finished.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    char buffer[4096];
    DWORD available = 0, n = 0;
    while (PeekNamedPipe(err_read, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(err_read, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      finished.err.append(buffer, n);
    }
  }
  CloseHandle(err_read);
  return finished;
}

// The first top-level window of `class_name` that process `pid` shows, waited for (20 s at most).
HWND window_of(DWORD pid, const wchar_t* class_name) {
  HWND found = nullptr;
  for (int i = 0; i < 1000 && !found; ++i) {
    found = test_support::process_window(pid, class_name, true);
    if (!found) Sleep(20);
  }
  return found;
}

std::string utf8(const fs::path& path) {
  return win::from_wide(path.wstring());
}

// Runs tovrin-app.exe with the web view runtime looked for in `folder` only.
struct RuntimeFolder {
  explicit RuntimeFolder(const std::string& folder) {
    SetEnvironmentVariableA("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
  }
  ~RuntimeFolder() { SetEnvironmentVariableA("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr); }
};

TEST(TovrinAppExe, WithoutTheWebViewRuntimeItSaysWhatIsNeededAndWhereItComesFrom) {
  RuntimeFolder none(std::string(FAKE_WEBVIEW2_ROOT) + "/none");
  std::wstring box_text;
  const auto finished = run_program(kApp, {L"--minimized"}, [&](DWORD pid) {
    HWND box = window_of(pid, L"#32770");
    ASSERT_NE(box, nullptr) << "no message box";
    wchar_t text[2048] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    box_text = text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(finished.exit_code, 1u);
  const std::string expected_start =
      "Tovrin needs the Microsoft Edge WebView2 Runtime to show its window";
  EXPECT_TRUE(finished.err.starts_with(expected_start)) << finished.err;
  EXPECT_NE(finished.err.find("https://developer.microsoft.com/microsoft-edge/webview2/"),
            std::string::npos);
  EXPECT_NE(finished.err.find("Details: no WebView2 Runtime in the folder"), std::string::npos)
      << finished.err;
  // The box says the same as standard error (which is in text mode: CR LF).
  std::string err = finished.err;
  for (auto at = err.find("\r\n"); at != std::string::npos; at = err.find("\r\n", at))
    err.erase(at, 1);
  while (!err.empty() && err.back() == '\n') err.pop_back();
  EXPECT_EQ(base::utf16_to_utf8(std::u16string_view(
                reinterpret_cast<const char16_t*>(box_text.data()), box_text.size())),
            err);
}

// Read from the user's key for the app's AppUserModelID.
std::wstring registered(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\AppUserModelId\\com.tovrin.app", name,
                   RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return {};
  }
  return value;
}

// Its window opens minimized; its notifications are headed "Tovrin" with its own icon, the
// 256-pixel PNG image of its icon group, kept in its local data folder.
TEST(TovrinAppExe, OpensItsWindowMinimizedOnTheFakeRuntimeAndClosingEndsIt) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\AppUserModelId\\com.tovrin.app");
  RuntimeFolder fake(std::string(FAKE_WEBVIEW2_ROOT) + "/120.0.2210.91");
  bool minimized = false, visible = false;
  const auto finished = run_program(kApp, {L"--minimized"}, [&](DWORD pid) {
    HWND w = window_of(pid, L"TovrinWebViewWindow");
    ASSERT_NE(w, nullptr) << "no window";
    // The start-up hook has run once the window answers a message after it was shown.
    for (int i = 0; i < 500 && !IsIconic(w); ++i) Sleep(10);
    minimized = IsIconic(w);
    visible = IsWindowVisible(w);
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(finished.exit_code, 0u) << finished.err;
  EXPECT_TRUE(minimized);
  EXPECT_TRUE(visible);

  EXPECT_EQ(registered(L"DisplayName"), L"Tovrin");
  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  const fs::path icon = fs::path(local) / "com.tovrin.app" / "icon.png";
  EXPECT_EQ(registered(L"IconUri"), icon.wstring());
  const std::string png = test_support::read_file(icon);
  ASSERT_GE(png.size(), 24u);
  EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(png.substr(16, 4), std::string("\0\0\x01\0", 4)) << "256 pixels wide";
}

// Started again while it runs minimized, the app shows the running copy's window and the new
// process ends with 0, having shown nothing of its own.
TEST(TovrinAppExe, ASecondStartShowsTheRunningCopysWindowAndEnds) {
  RuntimeFolder fake(std::string(FAKE_WEBVIEW2_ROOT) + "/120.0.2210.91");
  bool minimized = false, restored = false;
  Finished second;
  const auto finished = run_program(kApp, {L"--minimized"}, [&](DWORD pid) {
    HWND w = window_of(pid, L"TovrinWebViewWindow");
    ASSERT_NE(w, nullptr) << "no window";
    for (int i = 0; i < 500 && !IsIconic(w); ++i) Sleep(10);
    minimized = IsIconic(w);
    second = run_program(kApp, {});
    for (int i = 0; i < 500 && IsIconic(w); ++i) Sleep(10);
    restored = !IsIconic(w) && IsWindowVisible(w);
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(finished.exit_code, 0u) << finished.err;
  EXPECT_TRUE(minimized);
  EXPECT_EQ(second.exit_code, 0u) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_TRUE(restored);
}

// Started from a folder that holds DLLs of system names, the app loads none of them: not
// wlanapi.dll, which it imports on first call when the page asks for the network's state, nor
// winhttp.dll, which the runtime itself imports when the app loads it.
TEST(TovrinAppExe, PlantedSystemDllsBesideItAreNeverLoaded) {
  test_support::TempDir folder;
  const fs::path app = folder.path() / "tovrin-app.exe";
  const fs::path probe = folder.path() / "probe.exe";
  fs::copy_file(kApp, app);
  fs::copy_file(TOVRIN_STATIC_IMPORT_PROBE, probe);
  test_support::plant_dlls(TOVRIN_PLANTED_DLLS, folder.path(), {L"winhttp", L"wlanapi"});
  test_support::PreferFoundDlls prefer({L"probe.exe", L"tovrin-app.exe"}, {L"winhttp", L"wlanapi"});

  // A program that imports them at load time gets the planted copies: this Wine would load them.
  EXPECT_EQ(run_program(probe, {}).exit_code, 0u);
  const std::string control = test_support::planted_reports(folder.path());
  for (const char* dll : {"winhttp.dll ", "wlanapi.dll "}) {
    ASSERT_NE(control.find(dll + utf8(probe)), std::string::npos)
        << dll << "was not loaded by a load-time import:\n"
        << control;
  }
  fs::remove(folder.path() / "planted.txt");

  // The page asks for the network's state as soon as it has loaded: the adapters come from
  // PowerShell (the stand-in, answering that there are none), the radio's state from wlanapi.dll.
  RuntimeFolder fake(std::string(FAKE_WEBVIEW2_ROOT) + "/120.0.2210.91");
  test_support::ScopedEnv calls("FAKE_WEBVIEW2_PAGE_CALLS", "network_check");
  test_support::FakeToolFolder tools;
  tools.answer("powershell", R"({"adapters":[],"vpn":false})");
  fs::path wlanapi, winhttp;
  const auto finished = run_program(app, {L"--minimized"}, [&](DWORD pid) {
    HWND w = window_of(pid, L"TovrinWebViewWindow");
    for (int i = 0; i < 1000 && wlanapi.empty(); ++i) {
      wlanapi = test_support::loaded_module(pid, L"wlanapi.dll");
      if (wlanapi.empty()) Sleep(20);
    }
    winhttp = test_support::loaded_module(pid, L"winhttp.dll");
    // Ended whatever it shows: a window, or a message box if it could not start.
    if (w) {
      PostMessageW(w, WM_CLOSE, 0, 0);
    } else if (HWND box = window_of(pid, L"#32770")) {
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  });
  EXPECT_EQ(finished.exit_code, 0u) << finished.err;
  EXPECT_EQ(tools.runs("powershell").size(), 1u);
  EXPECT_TRUE(test_support::in_system_folder(wlanapi)) << utf8(wlanapi);
  EXPECT_TRUE(test_support::in_system_folder(winhttp)) << utf8(winhttp);
  EXPECT_EQ(test_support::planted_reports(folder.path()), "");
}

// Every DLL the app imports at load time is one Windows loads from System32 whatever the search
// order; the others (version, wininet, wlanapi) are delay-loaded, after wmain has restricted the
// search to System32.
TEST(WindowsApp, ImportsOnlyKnownDllsAtLoadTime) {
  auto imports = test_support::load_time_imports(TOVRIN_APP);
  ASSERT_TRUE(imports);
  EXPECT_FALSE(imports->empty());
  for (const auto& dll : *imports) EXPECT_TRUE(test_support::is_known_dll(dll)) << dll;
}

}  // namespace
}  // namespace tovrin::shell
