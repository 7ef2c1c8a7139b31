/*
 * Tests for reading the adapter list and for enable_adapters and disable_adapters. Each test tells
 * a FakeToolRunner what to answer (on() for a script, rules for one adapter), then runs the
 * function against it with a ChangeRecord over an in-memory store. It checks both the returned
 * value and the calls the runner saw. Across the tests, the list is read first, names are checked
 * before anything is switched, and the record is saved before the first switch. A failure part-way
 * switches back, in reverse order, what the call itself changed.
 */
#include <gtest/gtest.h>

#include "adapters.hpp"
#include "support.hpp"

namespace tovrin::service {
namespace {

using test::FakeToolRunner;

// Each output must either read, or fail as PlatformError::os with exactly the given message and
// position. An extra field and a trailing CRLF are accepted; trailing text, a duplicate field and
// bytes that are not UTF-8 are not.
TEST(Adapters, RowsAreReadStrictly) {
  struct Case {
    std::string out;
    const char* error;  // nullptr: read
  } cases[] = {
      {"[]", nullptr},
      {"[{\"name\":\"Wi-Fi\",\"disabled\":false,\"extra\":1}]\r\n", nullptr},
      {"", "EOF while parsing a value at line 1 column 0"},
      // Faults of the rows name where they were found, as syntax faults do.
      {"{\"name\":\"Wi-Fi\",\"disabled\":false}",
       "invalid type: map, expected a sequence at line 1 column 33"},
      {"[5]", "invalid type: integer `5`, expected struct Row at line 1 column 2"},
      {"[{\"name\":\"Wi-Fi\"}]", "missing field `disabled` at line 1 column 17"},
      {"[{\"disabled\":true}]", "missing field `name` at line 1 column 18"},
      {"[{\"name\":\"Wi-Fi\",\"disabled\":\"False\"}]",
       "invalid type: string \"False\", expected a boolean at line 1 column 35"},
      {"[{\"name\":\"A\",\"name\":\"B\",\"disabled\":true}]",
       "duplicate field `name` at line 1 column 23"},
      {"[{\"name\":\"A\",\"disabled\":true}] x", "trailing characters at line 1 column 32"},
      {"[{\"name\":\"\x8F\xA5\",\"disabled\":true}]",
       "invalid unicode code point at line 1 column 11"},
  };
  for (const auto& c : cases) {
    auto rows = parse_adapter_rows(c.out);
    if (c.error == nullptr) {
      EXPECT_TRUE(rows) << c.out;
    } else {
      // ASSERT_FALSE ends the test before error() would be read on a result that succeeded.
      ASSERT_FALSE(rows) << c.out;
      EXPECT_EQ(rows.error(), PlatformError::os(c.error)) << c.out;
    }
  }
}

// Ethernet and USB LAN are disabled and Wi-Fi is not, so only those two are switched on, in list
// order, and only their names come back.
TEST(Adapters, EnableSwitchesOnEveryDisabledAdapterInListOrder) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  FakeToolRunner runner;
  runner.on(
      test::kAdapterList,
      R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":false},{"name":"USB LAN","disabled":true}])");
  runner.on("Enable-NetAdapter", "");
  auto enabled = enable_adapters(runner.tools(), record);
  ASSERT_TRUE(enabled);
  EXPECT_EQ(*enabled, (std::vector<std::string>{"Ethernet", "USB LAN"}));
  EXPECT_EQ(runner.adapters_of("Enable-NetAdapter"),
            (std::vector<std::string>{"Ethernet", "USB LAN"}));
  // Values only through the environment: the script text is the fixed one.
  EXPECT_EQ(runner.calls[1].args.back(),
            std::string(base::kUtf8Output) + std::string(scripts::kEnableAdapter));

  // With no adapter disabled, the listing is the only call and the result is an empty list.
  FakeToolRunner none;
  none.on(test::kAdapterList, R"([{"name":"Wi-Fi","disabled":false}])");
  auto nothing = enable_adapters(none.tools(), record);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
  EXPECT_EQ(none.calls.size(), 1u);
}

TEST(Adapters, EnableStopsAtTheFirstFailure) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  FakeToolRunner runner;
  runner.on(test::kAdapterList,
            R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":true}])");
  // Every Enable call fails with code 1 and the text "cannot enable". Ethernet is first, so Wi-Fi
  // is never tried, and the tool's text becomes the error.
  runner.on("Enable-NetAdapter", "", 1, "cannot enable");
  auto result = enable_adapters(runner.tools(), record);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), PlatformError::os("cannot enable"));
  EXPECT_EQ(runner.adapters_of("Enable-NetAdapter"), (std::vector<std::string>{"Ethernet"}));

  // A listed name that breaks the rule never reaches a script.
  FakeToolRunner odd;
  // The apostrophe and backticks make this name refused with "invalid adapter name" after the
  // listing and before any switch.
  odd.on(test::kAdapterList, R"([{"name":"Bob's `LAN`","disabled":true}])");
  auto refused = enable_adapters(odd.tools(), record);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PlatformError::os("invalid adapter name"));
  EXPECT_EQ(odd.calls.size(), 1u);
}

// Names are compared case-sensitively: "wi-fi" does not match "Wi-Fi". An unknown name fails the
// whole request even when another name is valid, so no Disable call is made in either case.
TEST(Adapters, DisableChecksEveryNameExactlyBeforeChangingAnything) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  const char* list = R"([{"name":"Wi-Fi","disabled":false},{"name":"Ethernet","disabled":true}])";
  FakeToolRunner runner;
  runner.on(test::kAdapterList, list);
  runner.on("Disable-NetAdapter", "");
  auto missing = disable_adapters(runner.tools(), record, {"Wi-Fi", "Bluetooth"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), PlatformError::not_found("Bluetooth"));
  auto wrong_case = disable_adapters(runner.tools(), record, {"wi-fi"});
  ASSERT_FALSE(wrong_case);
  EXPECT_EQ(wrong_case.error(), PlatformError::not_found("wi-fi"));
  EXPECT_TRUE(runner.adapters_of("Disable-NetAdapter").empty());

  // Already disabled adapters are disabled again, in the request's order.
  ASSERT_TRUE(disable_adapters(runner.tools(), record, {"Ethernet", "Wi-Fi"}));
  EXPECT_EQ(runner.adapters_of("Disable-NetAdapter"),
            (std::vector<std::string>{"Ethernet", "Wi-Fi"}));

  FakeToolRunner broken;
  // Exit code 0 means the tool succeeded, so the error here is the parse error of its output.
  broken.on(test::kAdapterList, "not json", 0);
  EXPECT_EQ(disable_adapters(broken.tools(), record, {"Wi-Fi"}).error(),
            PlatformError::os("expected ident at line 1 column 2"));
}

// What stays switched on by the service is what the record holds, so that only its undo is
// accepted later.
TEST(Adapters, TheRecordHoldsWhatStaysSwitchedOn) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  // An adapter change is identified by kind and name; its third field is empty here.
  auto adapter = [](const char* name) { return Change{Change::Kind::adapter, name, {}}; };
  FakeToolRunner runner;
  runner.on(test::kAdapterList,
            R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":true},)"
            R"({"name":"USB","disabled":true}])");
  // USB fails to come on, and Ethernet fails to go off again: only Ethernet stays on.
  runner.rules.push_back({"Enable-NetAdapter", {1, "", "cannot"}, "USB", {}, std::nullopt});
  runner.rules.push_back({"Disable-NetAdapter", {1, "", "cannot"}, "Ethernet", {}, std::nullopt});
  runner.on("Enable-NetAdapter", "");
  runner.on("Disable-NetAdapter", "");
  // Trace: Ethernet, Wi-Fi, then USB (fails). Switching back disables Wi-Fi (succeeds) and
  // Ethernet (fails), so only Ethernet is left on and held.
  ASSERT_FALSE(enable_adapters(runner.tools(), record));
  EXPECT_EQ(record.holds(adapter("Ethernet")), true);
  EXPECT_EQ(record.holds(adapter("Wi-Fi")), false);
  EXPECT_EQ(record.holds(adapter("USB")), false);
  // Recorded before the first switch: a record that cannot be saved stops the change.
  store.fail_saves = true;
  FakeToolRunner fresh;
  fresh.on(test::kAdapterList, R"([{"name":"LAN","disabled":true}])");
  fresh.on("Enable-NetAdapter", "");
  auto unsaved = enable_adapters(fresh.tools(), record);
  ASSERT_FALSE(unsaved);
  // The store's failure comes back wrapped with a "change record:" prefix.
  EXPECT_EQ(unsaved.error().display(),
            "os error: change record: There is not enough space on the disk. (os error 112)");
  // Only the listing ran, so LAN was never switched on.
  EXPECT_EQ(fresh.calls.size(), 1u);
  // Switching Ethernet off undoes its change.
  store.fail_saves = false;
  FakeToolRunner off;
  // Ethernet is listed as enabled, so it passes the name check and is switched off, which removes
  // its held change.
  off.on(test::kAdapterList, R"([{"name":"Ethernet","disabled":false}])");
  off.on("Disable-NetAdapter", "");
  ASSERT_TRUE(disable_adapters(off.tools(), record, {"Ethernet"}));
  EXPECT_EQ(record.holds(adapter("Ethernet")), false);
}

// A switch that fails part-way: what the call changed is switched back before it answers, and
// what cannot be switched back is named in the error. A list the app could not undo is refused
// before anything changes.
TEST(Adapters, AFailurePartWayPutsBackWhatTheCallChanged) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  constexpr char kEnable[] = "Enable-NetAdapter";
  constexpr char kDisable[] = "Disable-NetAdapter";
  // Builds a list of nine disabled adapters named "LAN 0" to "LAN 8". Enabling refuses it with
  // "invalid adapter list" and makes no switch calls.
  std::string nine = "[";
  for (int i = 0; i < 9; ++i) {
    nine += (i ? "," : "") + std::string(R"({"name":"LAN )") + std::to_string(i) +
            R"(","disabled":true})";
  }
  nine += "]";
  // Switching back runs in reverse order. Enable: Wi-Fi fails, then USB and Ethernet are disabled
  // again. Disable: only adapters that were on before (Wi-Fi, not Ethernet) are re-enabled. The
  // failing adapter itself is never switched back. A failed switch-back adds that adapter to the
  // error through with_left_changed.
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::pair<std::string, std::string>> failing;  // (script, adapter)
    bool enable;                                               // else disable the names below
    std::vector<std::string> names;
    std::vector<std::string> switched;  // "Enable X" / "Disable X", in order
    // The expected error, compared whole, including any left-changed names.
    PlatformError error;
  } cases[] = {
      {"enable: the second fails, the first is switched off again",
       R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":true}])",
       {{kEnable, "Wi-Fi"}},
       true,
       {},
       {"Enable Ethernet", "Enable Wi-Fi", "Disable Ethernet"},
       PlatformError::os("cannot")},
      {"enable: switching back fails too",
       R"([{"name":"Ethernet","disabled":true},{"name":"USB","disabled":true},)"
       R"({"name":"Wi-Fi","disabled":true}])",
       {{kEnable, "Wi-Fi"}, {kDisable, "Ethernet"}},
       true,
       {},
       {"Enable Ethernet", "Enable USB", "Enable Wi-Fi", "Disable USB", "Disable Ethernet"},
       PlatformError::os("cannot").with_left_changed({{"Ethernet"}, {}})},
      {"enable: nine adapters off",
       nine,
       {},
       true,
       {},
       {},
       PlatformError::os("invalid adapter list")},
      {"disable: only what was on is switched back on",
       R"([{"name":"Wi-Fi","disabled":false},{"name":"Ethernet","disabled":true},)"
       R"({"name":"LAN","disabled":false}])",
       {{kDisable, "LAN"}},
       false,
       {"Wi-Fi", "Ethernet", "LAN"},
       {"Disable Wi-Fi", "Disable Ethernet", "Disable LAN", "Enable Wi-Fi"},
       PlatformError::os("cannot")},
      {"disable: switching back fails too",
       R"([{"name":"Wi-Fi","disabled":false},{"name":"LAN","disabled":false}])",
       {{kDisable, "LAN"}, {kEnable, "Wi-Fi"}},
       false,
       {"Wi-Fi", "LAN"},
       {"Disable Wi-Fi", "Disable LAN", "Enable Wi-Fi"},
       PlatformError::os("cannot").with_left_changed({{"Wi-Fi"}, {}})},
  };
  for (const auto& c : cases) {
    FakeToolRunner runner;
    // Failing rules go in before the general answers, once for each (script, adapter) pair.
    for (const auto& [script, adapter] : c.failing) {
      runner.rules.push_back({script, {1, "", "cannot"}, adapter, {}, std::nullopt});
    }
    runner.on(test::kAdapterList, c.list);
    runner.on(kEnable, "");
    runner.on(kDisable, "");
    // A placeholder only; both branches overwrite it with the call's error.
    PlatformError error = PlatformError::os("");
    if (c.enable) {
      auto result = enable_adapters(runner.tools(), record);
      ASSERT_FALSE(result) << c.name;
      error = result.error();
    } else {
      auto result = disable_adapters(runner.tools(), record, c.names);
      ASSERT_FALSE(result) << c.name;
      error = result.error();
    }
    EXPECT_EQ(error, c.error) << c.name;
    std::vector<std::string> switched;
    // Rebuilds the switch sequence from the runner's calls. The script text tells Enable from
    // Disable, and QVR_ADAPTER gives the adapter. The listing call matches neither script, so it
    // adds nothing.
    for (const auto& call : runner.calls) {
      const auto& script = call.args.back();
      const auto adapter = FakeToolRunner::env_of(call, "QVR_ADAPTER");
      if (script.find(kEnable) != std::string::npos) switched.push_back("Enable " + adapter);
      if (script.find(kDisable) != std::string::npos) switched.push_back("Disable " + adapter);
    }
    EXPECT_EQ(switched, c.switched) << c.name;
  }
}

}  // namespace
}  // namespace tovrin::service
