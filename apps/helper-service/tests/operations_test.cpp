/*
 * Tests the service's operations against a FakeToolRunner. The runner answers each call by the
 * rules set with on, fail_for or rules, some of them keyed to one adapter name. It records every
 * call's program, arguments, environment and deadline. Most tests check both the result and the
 * recorded calls, which pins down what reaches PowerShell or ipconfig and in what order. Table
 * cases carry the expected error text, or null for success. The restore-point and startup-state
 * tests drive their functions with a stub callback or plain values.
 */
#include <gtest/gtest.h>

#include "adapters.hpp"
#include "dns.hpp"
#include "restore_point.hpp"
#include "startup_state.hpp"
#include "support.hpp"
#include "tovrin/protocol/messages.hpp"
#include "tovrin/win/deadlines.hpp"
#include "tovrin/win/system_paths.hpp"

namespace tovrin::service {
namespace {

using test::FakeToolRunner;

// The parse result is dereferenced without a check, so only literals known to parse belong here.
base::Ipv4 ip(const char* text) {
  return *base::parse_ipv4(text);
}

// Text the fake runner matches in a script: the adapter listing, the DNS adapter listing, a read
// of an adapter's servers and a write of them.
constexpr char kList[] = "Get-NetAdapter -Physical -ErrorAction SilentlyContinue | ForEach-Object";
constexpr char kDnsList[] = "Where-Object";
constexpr char kRead[] = "NameServer";
constexpr char kSet[] = "Set-DnsClientServerAddress";

TEST(PowerShell, CommandLineValuesAndFailures) {
  FakeToolRunner runner;
  // Exit code 0 with text on stderr: the warning does not turn the call into a failure.
  runner.on("Get-Thing", "out\n", 0, "warning");
  auto ok = run_script(runner, "Get-Thing", {{"QVR_ADAPTER", "Wi-Fi"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "out\n");
  const auto& call = runner.calls.at(0);
  EXPECT_EQ(call.program, win::powershell_program());
  EXPECT_EQ(call.deadline, win::deadlines::powershell);
  // Every script runs with no profile, no prompts and the execution policy bypassed, and its text
  // is prefixed with kUtf8Output.
  EXPECT_EQ(call.args,
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                      "-Command", std::string(kUtf8Output) + "Get-Thing"}));
  // Values reach the script only through its environment.
  EXPECT_EQ(call.env, (ScriptValues{{"QVR_ADAPTER", "Wi-Fi"}}));

  // Exit code 1 fails even though stdout holds JSON. The error is the stderr text with its outer
  // blank space trimmed and its inner line break kept.
  runner.on("Fails", "{\"valid\":true}", 1,
            "  \r\nEnable-NetAdapter : No MSFT_NetAdapter objects found\r\n\xFF\r\n");
  auto failed = run_script(runner, "Fails", {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(
      failed.error(),
      PlatformError::os("Enable-NetAdapter : No MSFT_NetAdapter objects found\r\n\xEF\xBF\xBD"));

  // A failing exit code with nothing on stderr gives an empty OS error, not a made-up message.
  runner.on("Silent", "", 0x80070005u, "");
  EXPECT_EQ(run_script(runner, "Silent", {}).error(), PlatformError::os(""));

  // A rule with no result but a start-error text stands for a tool that could not be run, and that
  // text is passed on unchanged.
  runner.rules.push_back({"NoTool", {}, {}, "File not found. (os error 2)"});
  EXPECT_EQ(run_script(runner, "NoTool", {}).error(),
            PlatformError::os("File not found. (os error 2)"));
}

// The adapter rows are parsed strictly. An extra field is allowed, but any of these fails with the
// parser's message and position: a missing, mistyped or repeated field, trailing text, or empty
// output.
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
      ASSERT_FALSE(rows) << c.out;
      EXPECT_EQ(rows.error(), PlatformError::os(c.error)) << c.out;
    }
  }
}

// Only rows marked disabled are enabled, in list order; Wi-Fi, already on, gets no call.
TEST(Adapters, EnableSwitchesOnEveryDisabledAdapterInListOrder) {
  FakeToolRunner runner;
  runner.on(
      kList,
      R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":false},{"name":"USB LAN","disabled":true}])");
  runner.on("Enable-NetAdapter", "");
  auto enabled = enable_adapters(runner);
  ASSERT_TRUE(enabled);
  EXPECT_EQ(*enabled, (std::vector<std::string>{"Ethernet", "USB LAN"}));
  EXPECT_EQ(runner.adapters_of("Enable-NetAdapter"),
            (std::vector<std::string>{"Ethernet", "USB LAN"}));
  // Values only through the environment: the script text is the fixed one.
  EXPECT_EQ(runner.calls[1].args.back(),
            std::string(kUtf8Output) + std::string(scripts::kEnableAdapter));

  // With nothing disabled, only the listing call is made and the result is empty.
  FakeToolRunner none;
  none.on(kList, R"([{"name":"Wi-Fi","disabled":false}])");
  auto nothing = enable_adapters(none);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
  EXPECT_EQ(none.calls.size(), 1u);
}

TEST(Adapters, EnableStopsAtTheFirstFailure) {
  FakeToolRunner runner;
  runner.on(kList, R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":true}])");
  // Every enable fails, so Ethernet is tried and Wi-Fi never is; the stderr text becomes the
  // error.
  runner.on("Enable-NetAdapter", "", 1, "cannot enable");
  auto result = enable_adapters(runner);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), PlatformError::os("cannot enable"));
  EXPECT_EQ(runner.adapters_of("Enable-NetAdapter"), (std::vector<std::string>{"Ethernet"}));

  // A listed name that breaks the rule never reaches a script.
  FakeToolRunner odd;
  // A name with a quote and backticks fails the name rule, so the call is refused after the
  // listing alone.
  odd.on(kList, R"([{"name":"Bob's `LAN`","disabled":true}])");
  auto refused = enable_adapters(odd);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PlatformError::os("invalid adapter name"));
  EXPECT_EQ(odd.calls.size(), 1u);
}

TEST(Adapters, DisableChecksEveryNameExactlyBeforeChangingAnything) {
  const char* list = R"([{"name":"Wi-Fi","disabled":false},{"name":"Ethernet","disabled":true}])";
  FakeToolRunner runner;
  runner.on(kList, list);
  runner.on("Disable-NetAdapter", "");
  // Bluetooth is not listed, so the whole call fails as not_found before Wi-Fi is touched.
  // Matching is case-sensitive, so "wi-fi" fails too.
  auto missing = disable_adapters(runner, {"Wi-Fi", "Bluetooth"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), PlatformError::not_found("Bluetooth"));
  auto wrong_case = disable_adapters(runner, {"wi-fi"});
  ASSERT_FALSE(wrong_case);
  EXPECT_EQ(wrong_case.error(), PlatformError::not_found("wi-fi"));
  EXPECT_TRUE(runner.adapters_of("Disable-NetAdapter").empty());

  // Already disabled adapters are disabled again, in the request's order.
  ASSERT_TRUE(disable_adapters(runner, {"Ethernet", "Wi-Fi"}));
  // Calls follow the request's order, not the list's, and Ethernet is disabled again although it
  // was already off.
  EXPECT_EQ(runner.adapters_of("Disable-NetAdapter"),
            (std::vector<std::string>{"Ethernet", "Wi-Fi"}));

  FakeToolRunner broken;
  // Listing output that is not JSON fails the disable with the parser's message.
  broken.on(kList, "not json", 0);
  EXPECT_EQ(disable_adapters(broken, {"Wi-Fi"}).error(),
            PlatformError::os("expected ident at line 1 column 2"));
}

// A renewal that failed is a failure: ipconfig's exit code, or one of its failure texts even
// when the exit code says nothing.
TEST(Adapters, RenewIpReportsWhatIpconfigSaysFailed) {
  // Each case gives ipconfig's stdout, exit code and stderr, and the expected error. A failure
  // text in stdout fails the call even with exit code 0; the media-disconnected line does not.
  // With no text, exit code 1 shows as 1 and 0xC0000142 as 0xc0000142. Trimmed stderr text takes
  // the place of the exit code.
  struct Case {
    const char* name;
    std::string out;
    std::uint32_t exit_code;
    std::string err;
    const char* error;  // nullptr: success
  } cases[] = {
      {"renewed",
       "Windows IP Configuration\r\n\r\nEthernet adapter Ethernet:\r\n   IPv4 Address. . . : "
       "192.168.1.34\r\n",
       0, "", nullptr},
      // Printed for an unplugged adapter beside one that renewed: not a failure.
      {"one adapter unplugged",
       "No operation can be performed on Ethernet while it has its media disconnected.\r\n", 0, "",
       nullptr},
      {"no DHCP server",
       "Windows IP Configuration\r\n\r\nAn error occurred while renewing interface Wi-Fi : unable "
       "to contact your DHCP server. Request has timed out.\r\n",
       1, "",
       "An error occurred while renewing interface Wi-Fi : unable to contact your DHCP server. "
       "Request has timed out."},
      {"no adapter to renew, exit code 0",
       "\r\nThe operation failed as no adapter is in the state permissible for this "
       "operation.\r\n",
       0, "", "The operation failed as no adapter is in the state permissible for this operation."},
      {"an exit code alone", "", 1, "", "ipconfig /renew: exit code: 1"},
      {"an exit code with an error text", "", 2, " Access is denied.\r\n", "Access is denied."},
      {"a large exit code", "", 0xC0000142u, "", "ipconfig /renew: exit code: 0xc0000142"},
  };
  for (const auto& c : cases) {
    FakeToolRunner runner;
    runner.on("/renew", c.out, c.exit_code, c.err);
    auto result = renew_ip(runner);
    if (!c.error) {
      EXPECT_TRUE(result) << c.name << ": " << result.error().display();
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), PlatformError::os(c.error)) << c.name;
    }
    // Every case makes exactly one call: ipconfig from the system folder, with /renew and its own
    // deadline.
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls.at(0).program, win::system_tool("ipconfig.exe"));
    EXPECT_EQ(runner.calls.at(0).deadline, win::deadlines::ipconfig);
    EXPECT_EQ(runner.calls.at(0).args, (std::vector<std::string>{"/renew"}));
  }

  FakeToolRunner missing;
  // When ipconfig cannot be started, the start-error text is the error.
  missing.rules.push_back({"/renew", {}, {}, "File not found. (os error 2)"});
  EXPECT_EQ(renew_ip(missing).error(), PlatformError::os("File not found. (os error 2)"));
}

// A switch that fails part-way: what the call changed is switched back before it answers, and
// what cannot be switched back is named in the error. A list the app could not undo is refused
// before anything changes.
TEST(Adapters, AFailurePartWayPutsBackWhatTheCallChanged) {
  constexpr char kEnable[] = "Enable-NetAdapter";
  constexpr char kDisable[] = "Disable-NetAdapter";
  // Nine disabled adapters, LAN 0 to LAN 8, make a list that the enable refuses whole, before any
  // switch.
  std::string nine = "[";
  for (int i = 0; i < 9; ++i) {
    nine += (i ? "," : "") + std::string(R"({"name":"LAN )") + std::to_string(i) +
            R"(","disabled":true})";
  }
  nine += "]";
  // Traces: enabling Ethernet then Wi-Fi, Wi-Fi fails and Ethernet is disabled again. With three
  // adapters, USB is put back, but putting Ethernet back fails, so with_left_changed names
  // Ethernet. A disable puts back only adapters that were on: Ethernet was already off, so only
  // Wi-Fi is re-enabled.
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::pair<std::string, std::string>> failing;  // (script, adapter)
    bool enable;                                               // else disable the names below
    std::vector<std::string> names;
    std::vector<std::string> switched;  // "Enable X" / "Disable X", in order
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
  // Each case uses a fresh runner. Its adapter-specific failing rules are added before the general
  // rules for the same scripts, so the failure is met before the catch-all.
  for (const auto& c : cases) {
    FakeToolRunner runner;
    for (const auto& [script, adapter] : c.failing) {
      runner.rules.push_back({script, {1, "", "cannot"}, adapter, {}, std::nullopt});
    }
    runner.on(kList, c.list);
    runner.on(kEnable, "");
    runner.on(kDisable, "");
    // A placeholder that whichever branch runs overwrites.
    PlatformError error = PlatformError::os("");
    if (c.enable) {
      auto result = enable_adapters(runner);
      ASSERT_FALSE(result) << c.name;
      error = result.error();
    } else {
      auto result = disable_adapters(runner, c.names);
      ASSERT_FALSE(result) << c.name;
      error = result.error();
    }
    EXPECT_EQ(error, c.error) << c.name;
    // Rebuilds the order of switches from the recorded calls, by which script each call carried
    // and its QVR_ADAPTER value.
    std::vector<std::string> switched;
    for (const auto& call : runner.calls) {
      const auto& script = call.args.back();
      const auto adapter = FakeToolRunner::env_of(call, "QVR_ADAPTER");
      if (script.find(kEnable) != std::string::npos) switched.push_back("Enable " + adapter);
      if (script.find(kDisable) != std::string::npos) switched.push_back("Disable " + adapter);
    }
    EXPECT_EQ(switched, c.switched) << c.name;
  }
}

// The DNS adapter list must be a JSON array of strings; a bare string, or a number inside the
// array, fails with its position.
TEST(Dns, AdapterListIsReadStrictly) {
  struct Case {
    std::string out;
    const char* error;  // nullptr: read
  } cases[] = {
      {"[]\r\n", nullptr},
      {"[\"Wi-Fi\",\"Ethernet 2\"]", nullptr},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\"Wi-Fi\"", "invalid type: string \"Wi-Fi\", expected a sequence at line 1 column 7"},
      {"[\"Wi-Fi\",\n7]", "invalid type: integer `7`, expected a string at line 2 column 1"},
  };
  for (const auto& c : cases) {
    FakeToolRunner runner;
    runner.on(kDnsList, c.out);
    auto names = list_dns_adapters(runner);
    if (c.error == nullptr) {
      EXPECT_TRUE(names) << c.out;
    } else {
      ASSERT_FALSE(names) << c.out;
      EXPECT_EQ(names.error(), PlatformError::os(c.error)) << c.out;
    }
  }
}

TEST(Dns, UsePublicDnsSavesWhatItReplaces) {
  FakeToolRunner runner;
  runner.on(kDnsList, R"(["Ethernet","Wi-Fi","Already"])");
  // Ethernet reads empty, meaning automatic, and is saved with no servers. Wi-Fi holds the public
  // pair in the other order, so it is still switched and saved. Already holds exactly the pair and
  // is skipped.
  runner.on(kRead, "", 0, "", "Ethernet");                  // automatic servers
  runner.on(kRead, "8.8.8.8,1.1.1.1\r\n", 0, "", "Wi-Fi");  // the public pair, other order
  runner.on(kRead, "1.1.1.1,8.8.8.8\r\n", 0, "", "Already");
  runner.on(kSet, "");
  auto saved = use_public_dns(runner);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(*saved,
            (std::vector<DnsSetting>{{"Ethernet", {}}, {"Wi-Fi", {ip("8.8.8.8"), ip("1.1.1.1")}}}));
  EXPECT_EQ(runner.adapters_of(kSet), (std::vector<std::string>{"Ethernet", "Wi-Fi"}));
  for (const auto& call : runner.calls) {
    if (call.args.back().find(kSet) == std::string::npos) continue;
    EXPECT_EQ(call.env,
              (ScriptValues{{"QVR_ADAPTER", call.env[0].second}, {"QVR_DNS", "1.1.1.1,8.8.8.8"}}));
  }

  // With no adapter listed, the call succeeds with nothing saved.
  FakeToolRunner nothing_up;
  nothing_up.on(kDnsList, "[]");
  auto empty = use_public_dns(nothing_up);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Dns, UsePublicDnsPutsChangedAdaptersBackWhenALaterOneFails) {
  const char* adapters =
      R"([{"name":"Ethernet","disabled":false},{"name":"Wi-Fi","disabled":false}])";
  {
    FakeToolRunner runner;
    runner.on(kDnsList, R"(["Ethernet","Wi-Fi"])");
    runner.on(kList, adapters);
    runner.on(kRead, "192.168.1.1", 0, "", "Ethernet");
    runner.on(kRead, "", 0, "", "Wi-Fi");
    runner.on(kSet, "", 1, "set failed", "Wi-Fi");
    runner.on(kSet, "");
    auto result = use_public_dns(runner);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PlatformError::os("set failed"));
    // Ethernet set to the public pair, Wi-Fi tried, then Ethernet given 192.168.1.1 again.
    std::vector<std::string> dns_values;
    // Collects each write as adapter=servers from its two environment values, in call order.
    for (const auto& call : runner.calls) {
      if (call.args.back().find(kSet) != std::string::npos) {
        dns_values.push_back(call.env[0].second + "=" + call.env[1].second);
      }
    }
    EXPECT_EQ(dns_values,
              (std::vector<std::string>{"Ethernet=1.1.1.1,8.8.8.8", "Wi-Fi=1.1.1.1,8.8.8.8",
                                        "Ethernet=192.168.1.1"}));
  }
  {
    // The second name breaks the adapter-name rule: every adapter is read before any is set,
    // so nothing changes.
    FakeToolRunner runner;
    // Every adapter's name and servers are read before the first write, so the bad second name
    // stops the call with no write at all.
    runner.on(kDnsList, R"(["Ethernet","Bob's Wi-Fi"])");
    runner.on(kList, adapters);
    runner.on(kRead, "", 0, "", "Ethernet");
    runner.on(kSet, "");
    auto result = use_public_dns(runner);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PlatformError::os("invalid adapter name"));
    EXPECT_TRUE(runner.adapters_of(kSet).empty());
  }
  {
    // Putting the first back fails too: the error names it, with the servers it had.
    FakeToolRunner runner;
    runner.on(kDnsList, R"(["Ethernet","Wi-Fi"])");
    runner.on(kRead, "192.168.1.1", 0, "", "Ethernet");
    runner.on(kRead, "", 0, "", "Wi-Fi");
    // fail_for fails a write only for that adapter with those servers. Wi-Fi's switch to the
    // public pair fails, and so does putting Ethernet back to 192.168.1.1.
    runner.fail_for(kSet, "Wi-Fi", "1.1.1.1,8.8.8.8", "set failed");
    runner.fail_for(kSet, "Ethernet", "192.168.1.1", "restore failed");
    runner.on(kSet, "");
    auto result = use_public_dns(runner);
    ASSERT_FALSE(result);
    // The error keeps the first failure's text, and names Ethernet and the servers it had in the
    // second part of the left-changed record.
    EXPECT_EQ(result.error(), PlatformError::os("set failed")
                                  .with_left_changed({{}, {{"Ethernet", {ip("192.168.1.1")}}}}));
  }
}

// Every static server of an adapter is kept, up to the one limit; a list that restore_dns would
// refuse (more servers, more adapters, a server it refuses) is refused before any change.
TEST(Dns, UsePublicDnsKeepsEveryServerAndRefusesWhatCouldNotBeRestored) {
  auto servers = [](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? ",10.0.0." : "10.0.0.") + std::to_string(i + 1);
    return out;
  };
  std::string nine_names = "[";
  // Nine adapter names, LAN 0 to LAN 8.
  for (int i = 0; i < 9; ++i) nine_names += (i ? ",\"LAN " : "\"LAN ") + std::to_string(i) + "\"";
  nine_names += "]";
  struct Case {
    const char* name;
    std::string adapters;
    std::string name_servers;  // every adapter's NameServer value
    const char* error;         // nullptr: switched
  } cases[] = {
      {"all 32 servers", R"(["Ethernet"])", servers(protocol::kMaxDnsServers), nullptr},
      {"33 servers", R"(["Ethernet"])", servers(protocol::kMaxDnsServers + 1),
       "invalid DNS servers"},
      {"a server restore_dns refuses", R"(["Ethernet"])", "10.0.0.1,0.0.0.0",
       "invalid DNS servers"},
      {"nine adapters", nine_names, "10.0.0.1", "invalid DNS list"},
  };
  for (const auto& c : cases) {
    FakeToolRunner runner;
    runner.on(kDnsList, c.adapters);
    // One rule answers every adapter's read with the same servers.
    runner.on(kRead, c.name_servers + "\r\n");
    runner.on(kSet, "");
    auto result = use_public_dns(runner);
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), PlatformError::os(c.error)) << c.name;
      // Each refusal comes before any write.
      EXPECT_TRUE(runner.adapters_of(kSet).empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name << ": " << result.error().display();
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ(result->at(0).servers.size(), protocol::kMaxDnsServers) << c.name;
    // All kMaxDnsServers servers are kept in order, so the last is 10.0.0.32.
    EXPECT_EQ(result->at(0).servers.back(), ip("10.0.0.32"));
  }
}

TEST(Dns, RestoreChecksEveryAdapterFirstAndResetsEmptyListsToAutomatic) {
  FakeToolRunner runner;
  runner.on(kList, R"([{"name":"Ethernet","disabled":true},{"name":"Wi-Fi","disabled":false}])");
  runner.on(kSet, "");
  // Removed is not listed, so the call fails as not_found with no write, even though Wi-Fi comes
  // first and is present.
  auto missing = restore_dns(runner, {{"Wi-Fi", {}}, {"Removed", {ip("1.1.1.1")}}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), PlatformError::not_found("Removed"));
  EXPECT_TRUE(runner.adapters_of(kSet).empty());

  // A disabled adapter that is still present passes.
  ASSERT_TRUE(
      restore_dns(runner, {{"Ethernet", {ip("192.168.1.1"), ip("192.168.1.2")}}, {"Wi-Fi", {}}}));
  // A non-empty list is written joined with commas in its own order; an empty one is written as an
  // empty QVR_DNS.
  std::vector<ScriptValues> envs;
  for (const auto& call : runner.calls) {
    if (call.args.back().find(kSet) != std::string::npos) envs.push_back(call.env);
  }
  EXPECT_EQ(envs, (std::vector<ScriptValues>{
                      {{"QVR_ADAPTER", "Ethernet"}, {"QVR_DNS", "192.168.1.1,192.168.1.2"}},
                      {{"QVR_ADAPTER", "Wi-Fi"}, {"QVR_DNS", ""}}}));
}

TEST(RestorePoint, BeginsThenEndsWithTheSequenceNumber) {
  std::vector<RestorePointCall> calls;
  // The stub records each call and reports sequence 42. It succeeds only on the first call, and
  // the result is still success.
  auto ok = create_restore_point([&](const RestorePointCall& call, RestorePointStatus& status) {
    calls.push_back(call);
    status.sequence = 42;
    return calls.size() == 1;  // the end of the change may fail unnoticed
  });
  EXPECT_TRUE(ok);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].event_type, 100u);
  EXPECT_EQ(calls[0].point_type, 12u);
  // The first call carries sequence 0, and the second carries the 42 the first returned.
  EXPECT_EQ(calls[0].sequence, 0);
  EXPECT_EQ(calls[1].event_type, 101u);
  EXPECT_EQ(calls[1].point_type, 12u);
  EXPECT_EQ(calls[1].sequence, 42);
}

TEST(RestorePoint, Failures) {
  // Every call fails and reports the given status code.
  auto failing = [](std::uint32_t code) {
    return [code](const RestorePointCall&, RestorePointStatus& status) {
      status.status = code;
      return false;
    };
  };
  // Status 1058 maps to not_supported. Other codes become an OS error with the code in decimal, so
  // 0x80070005 reads 2147942405. An empty function is also not_supported.
  EXPECT_EQ(create_restore_point(failing(1058)).error(), PlatformError::not_supported());
  EXPECT_EQ(create_restore_point(failing(112)).error(),
            PlatformError::os("System Restore error 112"));
  EXPECT_EQ(create_restore_point(failing(0x80070005u)).error(),
            PlatformError::os("System Restore error 2147942405"));
  // A system without System Restore at all.
  EXPECT_EQ(create_restore_point(SetRestorePointFn{}).error(), PlatformError::not_supported());
}

TEST(StartupState, ValueBytes) {
  using Bytes = std::array<std::uint8_t, 12>;
  // Enabled: 2 followed by eleven zero bytes, whatever the clock says.
  EXPECT_EQ(startup_state_bytes(true, 0x0123456789ABCDEFull),
            (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Disabled: 3 and three zero bytes, then the FILETIME little-endian, with F6 first and 01 last.
  EXPECT_EQ(startup_state_bytes(false, 0x01D9A1B2C3D4E5F6ull),
            (Bytes{3, 0, 0, 0, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0xD9, 0x01}));
  // A clock before 1970 writes 1970-01-01.
  auto early = startup_state_bytes(false, 5);
  std::uint64_t when = 0;
  // Reassembles bytes 4 to 11 little-endian. A clock of 5 lies before kUnixEpochFiletime, so that
  // value is written in its place.
  for (int i = 0; i < 8; ++i) when |= static_cast<std::uint64_t>(early[4 + i]) << (8 * i);
  EXPECT_EQ(when, kUnixEpochFiletime);
}

}  // namespace
}  // namespace tovrin::service
