/*
 * Exercises starting the app at login on both platforms. On Windows this goes through the per-user
 * Run value and the StartupApproved switch in the registry; elsewhere it goes through a .desktop
 * file under XDG_CONFIG_HOME/autostart. The registry helpers read and write those values directly,
 * so tests can check what the library stored and can set the switch the way the system does.
 * Random entry names keep the user's entries untouched, and TempDir with ScopedEnv redirect the
 * config directory for a test's lifetime. The plugin test drives the same calls through a headless
 * host's commands.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include <tovrin/webhost/headless.hpp>
#include <tovrin/webhost/plugins.hpp>

#include "tovrin/testing/test_env.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tovrin::webhost {
namespace {

using base::Json;
using test_support::ScopedEnv;
using test_support::TempDir;

// A name no real entry has, so the test never touches the user's own.
std::string test_name() {
  // Each call draws a fresh number, so a leftover entry from an aborted run is unlikely to share
  // the name.
  std::random_device rd;
  return "TovrinTest" + std::to_string(rd());
}

#ifdef _WIN32
// The name is widened one char at a time, which only holds for ASCII names like those from
// test_name. RRF_RT_REG_SZ makes a value of another type read as absent.
std::optional<std::wstring> run_value(const std::string& name) {
  std::wstring wide(name.begin(), name.end());
  wchar_t buf[2048];
  // RegGetValueW takes the buffer size in bytes, here 4096 for 2048 wide characters.
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                   wide.c_str(), RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buf);
}

TEST(Autostart, RunValueUnderHkcu) {
  const auto name = test_name();
  const AutostartEntry entry{
      name, std::filesystem::path(L"C:\\Program Files\\Tovrin\\tovrin-app.exe"), {"--minimized"}};
  // The executable path is quoted because it contains spaces; a plain argument like --minimized is
  // appended as is.
  EXPECT_EQ(autostart_command_line(entry),
            "\"C:\\Program Files\\Tovrin\\tovrin-app.exe\" --minimized");
  EXPECT_EQ(autostart_is_enabled(name).value(), false);
  ASSERT_TRUE(autostart_enable(entry));
  EXPECT_EQ(autostart_is_enabled(name).value(), true);
  EXPECT_EQ(run_value(name),
            std::wstring(L"\"C:\\Program Files\\Tovrin\\tovrin-app.exe\" --minimized"));
  ASSERT_TRUE(autostart_disable(name));
  EXPECT_EQ(autostart_is_enabled(name).value(), false);
  EXPECT_FALSE(run_value(name));
  EXPECT_TRUE(autostart_disable(name));  // already gone: nothing to do
}

constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Creates the StartupApproved key if this machine never had it. ASSERT_EQ in a void helper returns
// only from the helper, so the calling test goes on.
void set_approved(const std::string& name, std::vector<BYTE> data) {
  const std::wstring wide(name.begin(), name.end());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kApprovedKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, wide.c_str(), 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

// Task Manager's switch for the entry, as bytes; none when there is no such value.
std::optional<std::vector<BYTE>> approved_value(const std::string& name) {
  const std::wstring wide(name.begin(), name.end());
  // 64 bytes covers the 12-byte values used here; RegGetValueW returns the stored length in size,
  // so the vector is cut to it.
  std::vector<BYTE> data(64);
  DWORD size = static_cast<DWORD>(data.size());
  if (RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, wide.c_str(), RRF_RT_REG_BINARY, nullptr,
                   data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(size);
  return data;
}

// Switched off in Task Manager, the entry is off, whatever the Run value says; switched on in the
// app, it is on in Task Manager too.
TEST(Autostart, TaskManagersSwitchIsTheUsersWord) {
  const auto name = test_name();
  const AutostartEntry entry{
      name, std::filesystem::path(L"C:\\T\\tovrin-app.exe"), {"--minimized"}};
  ASSERT_TRUE(autostart_enable(entry));
  // Enabling alone writes no switch value, so an entry the user never switched has none.
  EXPECT_EQ(approved_value(name), std::nullopt) << "nothing written where nothing was switched";

  // Off in Task Manager: 03 00 00 00 and the time it was switched off.
  const std::vector<BYTE> off = {3, 0, 0, 0, 0x10, 0x2f, 0x5b, 0x8e, 0x3c, 0x6d, 0xda, 0x01};
  set_approved(name, off);
  EXPECT_EQ(autostart_is_enabled(name).value(), false);
  EXPECT_TRUE(run_value(name)) << "the Run value stays, as Task Manager leaves it";

  // Other states Windows writes: bit 0 decides.
  const std::pair<std::vector<BYTE>, bool> states[] = {
      {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {{6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {{}, true},
  };
  // 2 and 6 have the low bit clear and read as on, 7 sets it and reads as off. An empty value has
  // no first byte and reads as on. The stream prints -1 for it to tell the failures apart.
  for (const auto& [data, enabled] : states) {
    set_approved(name, data);
    EXPECT_EQ(autostart_is_enabled(name).value(), enabled) << (data.empty() ? -1 : data[0]);
  }

  set_approved(name, off);
  // Enabling over an off switch rewrites it to the on form, 2 followed by eleven zero bytes,
  // rather than deleting it.
  ASSERT_TRUE(autostart_enable(entry));
  EXPECT_EQ(autostart_is_enabled(name).value(), true);
  EXPECT_EQ(approved_value(name), (std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Off again in Task Manager, then off in the app: both values go.
  set_approved(name, off);
  ASSERT_TRUE(autostart_disable(name));
  EXPECT_FALSE(run_value(name));
  EXPECT_EQ(approved_value(name), std::nullopt);
  EXPECT_EQ(autostart_is_enabled(name).value(), false);
}

TEST(Autostart, WindowsArgumentsAreQuotedForTheCommandLineParser) {
  const AutostartEntry entry{"x",
                             std::filesystem::path(L"C:\\T\\app.exe"),
                             {"--minimized", "two words", "say \"hi\"", "end\\"}};
  EXPECT_EQ(autostart_command_line(entry),
            "\"C:\\T\\app.exe\" --minimized \"two words\" \"say \\\"hi\\\"\" end\\");
}
#else
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Autostart, XdgAutostartEntry) {
  TempDir config;
  // The desktop file lands in the temporary directory and is removed with it when the test ends.
  ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  const AutostartEntry entry{"Tovrin", "/opt/tovrin/tovrin-app", {"--minimized"}};
  const auto file = config.path() / "autostart" / "Tovrin.desktop";

  EXPECT_EQ(autostart_is_enabled("Tovrin").value(), false);
  ASSERT_TRUE(autostart_enable(entry));
  EXPECT_EQ(autostart_is_enabled("Tovrin").value(), true);
  EXPECT_EQ(read_file(file),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tovrin\n"
            "Comment=Tovrin startup script\nExec=/opt/tovrin/tovrin-app --minimized\n"
            "StartupNotify=false\nTerminal=false\n");
  ASSERT_TRUE(autostart_enable(entry));  // again: same entry
  ASSERT_TRUE(autostart_disable("Tovrin"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(autostart_is_enabled("Tovrin").value(), false);
  EXPECT_TRUE(autostart_disable("Tovrin"));
  // A name such as "../evil" is refused instead of being written outside the autostart directory.
  EXPECT_FALSE(autostart_enable({"../evil", "/x", {}}));
}

TEST(Autostart, ExecValuesQuoteReservedCharacters) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"/opt/tovrin/app", "--minimized"}, "/opt/tovrin/app --minimized"},
      {{"/opt/my apps/app"}, "\"/opt/my apps/app\""},
      {{"/opt/$HOME`x`/app"}, "\"/opt/\\$HOME\\`x\\`/app\""},
      {{"/opt/say \"hi\"/app"}, "\"/opt/say \\\"hi\\\"/app\""},
      {{"/opt/back\\slash"}, "\"/opt/back\\\\slash\""},
      {{"/opt/100%/app"}, "/opt/100%%/app"},
      {{"/opt/app", ""}, "/opt/app \"\""},
  };
  for (const auto& [argv, exec] : cases) {
    AutostartEntry e{"x", argv[0], {argv.begin() + 1, argv.end()}};
    EXPECT_EQ(autostart_command_line(e), exec);
  }
  // In the file the value's backslashes are escaped once more.
  TempDir config;
  ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  ASSERT_TRUE(autostart_enable({"Q", "/opt/back\\slash", {}}));
  // One backslash in the path becomes two in the Exec value and four in the file.
  EXPECT_NE(read_file(config.path() / "autostart" / "Q.desktop")
                .find("Exec=\"/opt/back\\\\\\\\slash\"\n"),
            std::string::npos);
}
#endif

TEST(Autostart, PluginKeepsTheEntryNamedAfterTheProduct) {
#ifndef _WIN32
  TempDir config;
  ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
#endif
  Context context;
  // The product name doubles as the entry name, so a random one keeps the registry entry unique.
  context.product_name = test_name();
  context.identifier = "com.tovrin.test";
  context.windows = {WindowConfig{.label = "main", .title = "t"}};
  // Copied before context is moved into the host, so the name can still be checked afterwards.
  const auto product = context.product_name;
  Builder b;
  b.plugin(autostart_plugin(
      {.args = {"--minimized"}, .executable = std::filesystem::path("/opt/t/app")}));
  auto host = HeadlessHost::start(std::move(b), std::move(context));
  ASSERT_TRUE(host) << host.error();
  auto& h = **host;
  // Commands are addressed as plugin:autostart|name. is_enabled answers with a bool value, while
  // enable and disable are checked only for ok.
  EXPECT_EQ(h.invoke("plugin:autostart|is_enabled").value, false);
  EXPECT_TRUE(h.invoke("plugin:autostart|enable").ok);
  EXPECT_EQ(h.invoke("plugin:autostart|is_enabled").value, true);
  // The free function confirms the plugin wrote the entry under the product name.
  EXPECT_EQ(autostart_is_enabled(product).value(), true);
#ifndef _WIN32
  EXPECT_NE(read_file(config.path() / "autostart" / (product + ".desktop"))
                .find("Exec=/opt/t/app --minimized\n"),
            std::string::npos);
#endif
  EXPECT_TRUE(h.invoke("plugin:autostart|disable").ok);
  EXPECT_EQ(h.invoke("plugin:autostart|is_enabled").value, false);
}

TEST(Autostart, CurrentExecutableIsThisProgram) {
  auto exe = current_executable();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_TRUE(std::filesystem::exists(*exe));
  // The check depends on the test binary being named webhost_tests.
  EXPECT_NE(exe->filename().string().find("webhost_tests"), std::string::npos);
}

}  // namespace
}  // namespace tovrin::webhost
