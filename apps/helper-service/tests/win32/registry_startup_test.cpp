#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "connection.hpp"
#include "registry_startup.hpp"
#include "service_operations.hpp"
#include "support.hpp"

namespace tovrin::service {
namespace {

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
  auto clock = [] { return std::int64_t{0x01D9A1B2C3D4E5F6}; };

  ASSERT_TRUE(RegistryStartup(keys, clock).set("OneDrive", false));
  DWORD type = 0;
  EXPECT_EQ(
      state_of(L"OneDrive", &type),
      (std::vector<std::uint8_t>{3, 0, 0, 0, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0xD9, 0x01}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ASSERT_TRUE(RegistryStartup(keys, clock).set("OneDrive", true));
  EXPECT_EQ(state_of(L"OneDrive"), (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // An empty command line still counts as an entry.
  EXPECT_TRUE(RegistryStartup(keys, clock).set("Empty", true));
  // The real clock gives a time after 2020.
  ASSERT_TRUE(RegistryStartup(keys, win::system_filetime_now).set("Empty", false));
  auto bytes = state_of(L"Empty");
  std::uint64_t when = 0;
  for (int i = 0; i < 8; ++i) when |= static_cast<std::uint64_t>(bytes.at(4 + i)) << (8 * i);
  EXPECT_GT(when, 132223104000000000ull);
}

TEST_F(MachineStartup, AnUnknownEntryIsNotFoundAndNothingIsWritten) {
  auto clock = [] { return std::int64_t{0}; };
  auto no_key = RegistryStartup(keys, clock).set("OneDrive", false);
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error(), core::PlatformError::not_found("OneDrive"));
  add_run_value(L"Other", REG_SZ, L"x");
  EXPECT_EQ(RegistryStartup(keys, clock).set("OneDrive", true).error(),
            core::PlatformError::not_found("OneDrive"));
  EXPECT_TRUE(state_of(L"OneDrive").empty());
  // Names beyond ASCII reach the registry as UTF-16.
  add_run_value(L"Телеграм", REG_EXPAND_SZ, L"%AppData%\\t.exe");
  EXPECT_TRUE(RegistryStartup(keys, clock).set("Телеграм", true));
  EXPECT_EQ(state_of(L"Телеграм").size(), 12u);
}

TEST_F(MachineStartup, AnEntryIsOnUnlessItsStateSaysOff) {
  add_run_value(L"OneDrive", REG_SZ, L"x");
  RegistryStartup startup(keys, [] { return std::int64_t{0}; });
  // No state value, not even the key: on.
  EXPECT_EQ(startup.enabled("OneDrive"), true);
  ASSERT_TRUE(startup.set("OneDrive", false));
  EXPECT_EQ(startup.enabled("OneDrive"), false);
  ASSERT_TRUE(startup.set("OneDrive", true));
  EXPECT_EQ(startup.enabled("OneDrive"), true);
  // Windows' own odd states: 06 is on, 07 off, an empty value on.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keys.approved.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (auto [first, on] : {std::pair<BYTE, bool>{6, true}, {7, false}}) {
    BYTE data[12] = {first};
    RegSetValueExW(key, L"OneDrive", 0, REG_BINARY, data, sizeof data);
    EXPECT_EQ(startup.enabled("OneDrive"), on) << int(first);
  }
  RegSetValueExW(key, L"OneDrive", 0, REG_BINARY, nullptr, 0);
  EXPECT_EQ(startup.enabled("OneDrive"), true);
  RegCloseKey(key);
  EXPECT_EQ(startup.enabled("Gone").error(), core::PlatformError::not_found("Gone"));
}

// The registry takes a value name in any case, so code in the app's image can switch an entry the
// app switched off on under one spelling and off under another; the app's own undo, in its
// spelling, must still be taken for the undo of a change the service made.
TEST_F(MachineStartup, CaseVariantsOfANameDoNotDefeatTheAppsUndo) {
  add_run_value(L"Vendor", REG_SZ, L"C:\\Vendor\\agent.exe");
  add_run_value(L"Телеграм", REG_SZ, L"C:\\t.exe");
  RegistryStartup startup(keys, [] { return std::int64_t{0}; });
  test::FakeToolRunner runner;
  test::MemoryChangeStore store;
  ServiceOperations ops(ServiceSystem{runner.tools(),
                                      startup,
                                      {},
                                      [] { return PlatformResult<NetworkTables>(NetworkTables{}); },
                                      store});
  auto reply = [&](const std::string& name, bool enabled) {
    auto request = protocol::parse_request(R"({"op":"set_machine_startup","name":")" + name +
                                           R"(","enabled":)" + (enabled ? "true" : "false") + "}");
    EXPECT_TRUE(request) << name;
    return protocol::write_response(dispatch(*request, ops).reply);
  };
  const std::string ok = "{\"status\":\"ok\",\"version\":1}\n";
  const std::string not_ours =
      R"({"status":"error","kind":"rejected","message":"not a change made by Tovrin"})"
      "\n";
  for (const auto& [app, on, off] :
       {std::tuple<std::string, std::string, std::string>{"Vendor", "vendor", "VENDOR"},
        {"Телеграм", "телеграм", "ТЕЛЕГРАМ"}}) {
    SCOPED_TRACE(app);
    ASSERT_EQ(reply(app, false), ok);  // the app's fix
    ASSERT_EQ(reply(on, true), ok);    // code in the app's image
    ASSERT_EQ(reply(off, false), ok);
    EXPECT_EQ(startup.enabled(app), false);
    EXPECT_EQ(reply(app, true), ok);  // the app's undo
    EXPECT_EQ(startup.enabled(app), true);
    // Undone: the record vouches for it no longer, under any spelling.
    ASSERT_TRUE(startup.set(app, false));
    EXPECT_EQ(reply(on, true), not_ours);
  }
}

}  // namespace
}  // namespace tovrin::service
