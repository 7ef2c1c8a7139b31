/*
 * Exercises the service's Windows pieces against the real system: starting PowerShell through the
 * tool runner, writing and reading startup state values, the timestamped service log with its
 * rotation, and the service control handler with its stop flag and pipe wake-up. Registry tests
 * work under a per-process branch of HKEY_CURRENT_USER that TearDown deletes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "log_file.hpp"
#include "powershell.hpp"
#include "service_host.hpp"
#include "startup_state.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/testing/test_env.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/system_paths.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::service {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using win::from_wide;
using win::system_error_text;
using win::UniqueHandle;

// Reads the whole file in binary mode, so CRLF pairs stay as written; a missing file gives an
// empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode writes the bytes without newline translation, and the file is replaced, not appended
// to.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ToolRunner, PassesArgumentsAndValuesExactlyAndCapturesBothOutputs) {
  // The stand-in in the system folder (placed there by the test set-up) is the one started.
  TempDir tools;
  // The exit-0 rule's "note" on stderr must not reach the result, while the exit-1 rule's padded
  // stderr must come back trimmed as the error.
  write_file(
      tools.path() / "powershell.json",
      R"({"rules":[{"match":"Get-Fine","stdout":"[\"Wi-Fi\"]\r\n","stderr":"note","exit":0},)"
      R"({"match":"Get-Broken","stdout":"{}","stderr":"  It broke.\r\n","exit":1}]})");
  std::string tools_dir = from_wide(tools.path().wstring());
  SystemToolRunner runner;
  // Quotes, a blank, a UNC path and an $env reference check that the script reaches -Command byte
  // for byte.
  std::string script = "Get-Fine \"a b\" 'c' \\\\server\\share\\ $env:QVR_ADAPTER";
  auto out = run_script(runner, script,
                        {{"QVR_ADAPTER", "Бездротова мережа"}, {"TOVRIN_FAKE_TOOLS", tools_dir}});
  ASSERT_TRUE(out) << out.error().display();
  EXPECT_EQ(*out, "[\"Wi-Fi\"]\r\n");

  auto failed = run_script(runner, "Get-Broken", {{"TOVRIN_FAKE_TOOLS", tools_dir}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), core::PlatformError::os("It broke."));

  auto log = read_file(tools.path() / "powershell.log");
  // Only the first log line, from the Get-Fine run, is checked, and its members are read by
  // position as arguments, environment and program path.
  auto first = protocol::read_json(log.substr(0, log.find('\n')));
  ASSERT_TRUE(first) << log;
  std::vector<std::string> args;
  for (const auto& a : first->object.at(0).value.array) args.push_back(a.string);
  EXPECT_EQ(args,
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                      "-Command", std::string(kUtf8Output) + script}));
  const auto& env = first->object.at(1).value.object;
  ASSERT_EQ(env.size(), 1u);
  EXPECT_EQ(env[0].key, "QVR_ADAPTER");
  EXPECT_EQ(env[0].value.string, "Бездротова мережа");
  EXPECT_EQ(first->object.at(2).value.string, win::powershell_program());
}

TEST(ToolRunner, AProgramThatCannotBeFoundGivesTheSystemsText) {
  SystemToolRunner runner;
  auto run = runner.run({win::system_tool("tovrin-no-such-tool.exe"), {}, {}});
  ASSERT_FALSE(run);
  // The error text is exactly the system's message for ERROR_FILE_NOT_FOUND, which carries the
  // code as " (os error 2)".
  EXPECT_EQ(run.error(), system_error_text(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(run.error().ends_with(" (os error 2)")) << run.error();
}

// Gives each test its own Run and Approved\Run keys under a branch named after the process id.
class MachineStartup : public ::testing::Test {
 protected:
  std::wstring base = L"Software\\TovrinTests\\startup-" + std::to_wstring(GetCurrentProcessId());
  StartupKeys keys{base + L"\\Run", base + L"\\Approved\\Run", false};
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str()); }

  void add_run_value(const wchar_t* name, DWORD type, const std::wstring& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keys.run.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  std::vector<std::uint8_t> state_of(const wchar_t* name, DWORD* type_out = nullptr) {
    // 64 bytes is enough for the 12-byte state values; any read failure, including a missing value
    // or key, returns an empty vector.
    std::vector<std::uint8_t> data(64);
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, keys.approved.c_str(), name, RRF_RT_ANY, &type, data.data(),
                     &size) != ERROR_SUCCESS) {
      return {};
    }
    if (type_out) *type_out = type;
    data.resize(size);
    return data;
  }
};

TEST_F(MachineStartup, WritesTheStateValueOfAnExistingEntry) {
  add_run_value(L"OneDrive", REG_SZ, L"\"C:\\OneDrive.exe\" /background");
  add_run_value(L"Empty", REG_SZ, L"");
  auto clock = [] { return std::uint64_t{0x01D9A1B2C3D4E5F6}; };

  ASSERT_TRUE(set_machine_startup(keys, "OneDrive", false, clock));
  DWORD type = 0;
  EXPECT_EQ(
      state_of(L"OneDrive", &type),
      (std::vector<std::uint8_t>{3, 0, 0, 0, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0xD9, 0x01}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ASSERT_TRUE(set_machine_startup(keys, "OneDrive", true, clock));
  // On is the byte 2, with the time left as zeros.
  EXPECT_EQ(state_of(L"OneDrive"), (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // An empty command line still counts as an entry.
  EXPECT_TRUE(set_machine_startup(keys, "Empty", true, clock));
  // The real clock gives a time after 2020.
  ASSERT_TRUE(set_machine_startup(keys, "Empty", false, system_filetime_now));
  auto bytes = state_of(L"Empty");
  std::uint64_t when = 0;
  // Rebuilds the little-endian 64-bit time from bytes 4 to 11.
  for (int i = 0; i < 8; ++i) when |= static_cast<std::uint64_t>(bytes.at(4 + i)) << (8 * i);
  EXPECT_GT(when, 132223104000000000ull);
}

TEST_F(MachineStartup, AnUnknownEntryIsNotFoundAndNothingIsWritten) {
  auto clock = [] { return std::uint64_t{0}; };
  auto no_key = set_machine_startup(keys, "OneDrive", false, clock);
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error(), core::PlatformError::not_found("OneDrive"));
  add_run_value(L"Other", REG_SZ, L"x");
  // A Run key that exists but lacks the name is also not found, and no state value is created.
  EXPECT_EQ(set_machine_startup(keys, "OneDrive", true, clock).error(),
            core::PlatformError::not_found("OneDrive"));
  EXPECT_TRUE(state_of(L"OneDrive").empty());
  // Names beyond ASCII reach the registry as UTF-16.
  add_run_value(L"Телеграм", REG_EXPAND_SZ, L"%AppData%\\t.exe");
  EXPECT_TRUE(set_machine_startup(keys, "Телеграм", true, clock));
  // The stored state has the full 12 bytes under the Cyrillic name.
  EXPECT_EQ(state_of(L"Телеграм").size(), 12u);
}

TEST(LogFile, OneLinePerTextWithItsTime) {
  TempDir dir;
  auto before = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  append_log(dir.path(), "started");
  // The CR and LF inside the text are written as the two-character escapes \r and \n, which keeps
  // the entry on one line.
  append_log(dir.path(), "rejected (3 bytes): a\r\nb");
  auto text = read_file(dir.path() / "service.log");
  auto first_end = text.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  std::string first = text.substr(0, first_end);
  std::string second = text.substr(first_end + 1);
  auto space = first.find(' ');
  ASSERT_NE(space, std::string::npos);
  // Each line starts with seconds since the system clock's epoch and a blank; the 60-second window
  // allows for a slow run.
  long long seconds = std::stoll(first.substr(0, space));
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, before + 60);
  EXPECT_EQ(first.substr(space), " started");
  EXPECT_EQ(second.substr(second.find(' ')), " rejected (3 bytes): a\\r\\nb\n");
}

TEST(LogFile, RotatesOnlyAboveOneMebibyte) {
  TempDir dir;
  auto log = dir.path() / "service.log";
  auto old = dir.path() / "service.log.1";
  write_file(old, "older\n");
  // A file of exactly 1048576 bytes is not rotated, and the first append makes it larger.
  write_file(log, std::string(1048576, 'x'));
  append_log(dir.path(), "kept");
  auto grown = read_file(log);
  EXPECT_GT(grown.size(), 1048576u);
  EXPECT_TRUE(grown.ends_with(" kept\n"));
  EXPECT_EQ(read_file(old), "older\n");

  // Now above the limit, the grown log becomes service.log.1 and the new entry starts a fresh
  // file.
  append_log(dir.path(), "fresh");
  auto fresh = read_file(log);
  EXPECT_TRUE(fresh.ends_with(" fresh\n")) << fresh;
  // The only newline is the last byte, so the fresh file holds one line.
  EXPECT_EQ(fresh.find('\n'), fresh.size() - 1);
  EXPECT_TRUE(read_file(old).ends_with(" kept\n"));
}

// Stop and shutdown must set the stop flag, signal its event and connect once to the pipe so a
// waiting server wakes. Other controls leave the flag clear: interrogate succeeds and the rest are
// refused.
TEST(ControlHandler, StopAndShutdownSetTheFlagAndWakeThePipe) {
  struct Case {
    DWORD control;
    DWORD returns;
    bool stops;
  } cases[] = {
      {SERVICE_CONTROL_STOP, NO_ERROR, true},
      {SERVICE_CONTROL_SHUTDOWN, NO_ERROR, true},
      {SERVICE_CONTROL_INTERROGATE, NO_ERROR, false},
      {SERVICE_CONTROL_PAUSE, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_CONTINUE, ERROR_CALL_NOT_IMPLEMENTED, false},
      {SERVICE_CONTROL_PARAMCHANGE, ERROR_CALL_NOT_IMPLEMENTED, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::wstring name = L"\\\\.\\pipe\\tovrin-control-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(n++);
    UniqueHandle pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512,
                                       512, 0, nullptr));
    ASSERT_TRUE(pipe.valid());
    ControlContext context{std::make_shared<StopFlag>(), name};
    EXPECT_EQ(on_service_control(c.control, 0, nullptr, &context), c.returns) << c.control;
    EXPECT_EQ(context.stop->is_set(), c.stops) << c.control;
    EXPECT_EQ(WaitForSingleObject(context.stop->event(), 0) == WAIT_OBJECT_0, c.stops);
    if (c.stops) {
      // The wake-up client came and went before the server waited.
      BOOL connected = ConnectNamedPipe(pipe.get(), nullptr);
      DWORD error = connected ? 0 : GetLastError();
      // ERROR_NO_DATA means the handler's client already closed, and ERROR_PIPE_CONNECTED means it
      // is still attached.
      EXPECT_TRUE(error == ERROR_NO_DATA || error == ERROR_PIPE_CONNECTED) << error;
    }
  }
}

}  // namespace
}  // namespace tovrin::service
