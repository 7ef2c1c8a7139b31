/*
 * Tests ScriptedPlatform over a simulated machine built from JSON. The tests cover counted and
 * standing failures, the bool answer of helper_available, gates that hold one call on another
 * thread, calls from many threads, and how each argument type is logged. Each test builds its own
 * platform, so scripts and logs do not carry over between tests.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "tovrin/testing/simulated_pc.hpp"

namespace tovrin::test_support {
// Lets gtest print a Call in failure messages as op(args).
inline void PrintTo(const Call& call, std::ostream* os) {
  *os << base::enum_name(call.op) << "(" << call.args << ")";
}

namespace {

using core::PlatformError;

// Two startup entries, one disabled Ethernet adapter and the proxy switched on, so each test can
// tell whether a call reached the simulated machine.
constexpr const char* kPc = R"({
  "startup_entries": [{"name": "Chat"}, {"name": "Music"}],
  "network": {"adapters": [{"name": "Ethernet", "disabled": true}], "proxy_enabled": true}
})";

TEST(FailNext, FailsTheGivenNumberOfCallsWithoutTouchingState) {
  auto platform = pc_from(kPc);
  // The two failed calls never reach the simulated machine, so the proxy stays on until the third
  // call.
  platform->fail_next(Op::set_proxy_enabled, PlatformError::os("access denied"), 2);

  EXPECT_EQ(platform->set_proxy_enabled(false).error(), PlatformError::os("access denied"));
  EXPECT_EQ(platform->set_proxy_enabled(false).error(), PlatformError::os("access denied"));
  EXPECT_TRUE(platform->network_status()->proxy_enabled);
  EXPECT_TRUE(platform->set_proxy_enabled(false));
  EXPECT_FALSE(platform->network_status()->proxy_enabled);
}

TEST(FailNext, ScriptsQueueUpPerOperation) {
  auto platform = pc_from(kPc);
  platform->fail_next(Op::enable_adapters, PlatformError::os("first"));
  platform->fail_next(Op::enable_adapters, PlatformError::needs_admin(), 2);
  // A count of 0 queues nothing, so after "first" and two needs_admin errors, the fourth call
  // reaches the machine.
  platform->fail_next(Op::enable_adapters, PlatformError::os("never"), 0);

  // Another operation is not affected.
  EXPECT_TRUE(platform->renew_ip());
  EXPECT_EQ(platform->enable_adapters().error(), PlatformError::os("first"));
  EXPECT_EQ(platform->enable_adapters().error(), PlatformError::needs_admin());
  EXPECT_EQ(platform->enable_adapters().error(), PlatformError::needs_admin());
  EXPECT_EQ(*platform->enable_adapters(), std::vector<std::string>{"Ethernet"});
}

TEST(FailAlways, LastsUntilScriptsAreCleared) {
  auto platform = pc_from(kPc);
  platform->fail_always(Op::drives, PlatformError::os("busy"));
  // enter checks the counted queue before the standing error, so not_supported comes first.
  platform->fail_next(Op::drives, PlatformError::not_supported());
  // A counted failure comes first, then the lasting one.
  EXPECT_EQ(platform->drives().error(), PlatformError::not_supported());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(platform->drives().error(), PlatformError::os("busy"));
  platform->clear_scripts();
  EXPECT_TRUE(platform->drives());
}

TEST(FailAlways, HelperAvailableAnswersFalse) {
  auto platform = pc_from(kPc);
  ASSERT_TRUE(platform->helper_available());
  platform->fail_next(Op::helper_available, PlatformError::os("pipe busy"));
  // helper_available returns bool, so the scripted failure shows up once as false.
  EXPECT_FALSE(platform->helper_available());
  EXPECT_TRUE(platform->helper_available());
}

TEST(Gate, HoldsOneCallWhileOthersProceed) {
  auto platform = pc_from(kPc);
  auto gate = std::make_shared<Gate>();
  platform->gate_next(Op::set_proxy_enabled, gate);
  EXPECT_FALSE(gate->entered());

  std::thread held([&] { EXPECT_TRUE(platform->set_proxy_enabled(false)); });
  // Blocks until the other thread is inside the gate, so the checks below run while its call is
  // held.
  gate->wait_entered();
  EXPECT_TRUE(gate->entered());

  // The held call has not done its work, and holds no lock: reads and changes go through.
  EXPECT_TRUE(platform->network_status()->proxy_enabled);
  EXPECT_TRUE(platform->set_startup_enabled("HKCU:Run:Chat", false));
  // The gate was for the next call only.
  EXPECT_TRUE(platform->set_proxy_enabled(true));

  gate->release();
  held.join();
  EXPECT_FALSE(platform->network_status()->proxy_enabled);
}

TEST(Gate, ScriptedFailureIsDecidedBeforeTheGate) {
  auto platform = pc_from(kPc);
  auto gate = std::make_shared<Gate>();
  platform->gate_next(Op::clean_area, gate);
  platform->fail_next(Op::clean_area, PlatformError::not_supported());
  std::thread held([&] {
    EXPECT_EQ(platform->clean_area(core::CleanArea::user_temp).error(),
              PlatformError::not_supported());
  });
  // The failure was picked when the held call entered, before it reached the gate.
  gate->wait_entered();
  // The failure went to the held call, so this one succeeds.
  EXPECT_TRUE(platform->clean_area(core::CleanArea::user_temp));
  gate->release();
  held.join();
}

TEST(Concurrency, CallsFromManyThreadsAllLand) {
  auto platform = pc_from(R"({"startup_entries": [
    {"name": "A0"}, {"name": "A1"}, {"name": "A2"}, {"name": "A3"}, {"name": "A4"}, {"name": "A5"}
  ]})");
  constexpr int kThreads = 6;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto id = "HKCU:Run:A" + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        EXPECT_TRUE(platform->set_startup_enabled(id, i % 2 == 0));
        EXPECT_TRUE(platform->startup_entries());
        (void)platform->helper_available();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Each thread ended on an odd round: every entry is off.
  auto entries = platform->startup_entries().value();
  for (const auto& entry : entries) EXPECT_FALSE(entry.enabled) << entry.id;
  EXPECT_EQ(platform->calls_of(Op::set_startup_enabled).size(),
            static_cast<std::size_t>(kThreads * kRounds));
  // Three calls per round, plus the startup_entries read above: 6 × 200 × 3 + 1 = 3601.
  EXPECT_EQ(platform->calls().size(), static_cast<std::size_t>(kThreads * kRounds * 3 + 1));
}

TEST(CallLog, RecordsEveryCallWithItsArgumentsInOrder) {
  auto platform = pc_from(kPc);
  platform->fail_next(Op::flush_dns, PlatformError::os("x"));
  (void)platform->set_startup_enabled("HKCU:Run:Chat", false);
  (void)platform->flush_dns();
  (void)platform->ping_address(base::Ipv4{{192, 168, 1, 1}});
  (void)platform->dns_resolves("www.example.com", true);
  (void)platform->tcp_reachable("www.example.com", 443);
  (void)platform->open_system_page(core::SystemPage::chrome_extensions);
  (void)platform->open_website(core::Site::wiztree);
  (void)platform->area_size(core::CleanArea::browser_cache);
  (void)platform->set_proxy_enabled(false);
  (void)platform->disable_adapters({"Ethernet", "Wi-Fi"});
  (void)platform->restore_dns({{"Ethernet", {base::Ipv4{{1, 1, 1, 1}}}}, {"Wi-Fi", {}}});
  (void)platform->helper_available();

  // Arguments are logged as text: addresses in dotted form, enums by name, lists and DNS settings
  // as compact JSON, and calls without arguments as an empty string.
  EXPECT_EQ(
      platform->calls(),
      (std::vector<Call>{
          {Op::set_startup_enabled, "HKCU:Run:Chat false"},
          {Op::flush_dns, ""},  // a scripted failure is logged too
          {Op::ping_address, "192.168.1.1"},
          {Op::dns_resolves, "www.example.com true"},
          {Op::tcp_reachable, "www.example.com 443"},
          {Op::open_system_page, "chrome_extensions"},
          {Op::open_website, "wiztree"},
          {Op::area_size, "browser_cache"},
          {Op::set_proxy_enabled, "false"},
          {Op::disable_adapters, R"(["Ethernet","Wi-Fi"])"},
          {Op::restore_dns,
           R"([{"adapter":"Ethernet","servers":["1.1.1.1"]},{"adapter":"Wi-Fi","servers":[]}])"},
          {Op::helper_available, ""},
      }));
  EXPECT_EQ(platform->calls_of(Op::set_proxy_enabled),
            (std::vector<Call>{{Op::set_proxy_enabled, "false"}}));

  // Clears only the log, so the next call is the first entry afterwards.
  platform->clear_calls();
  EXPECT_TRUE(platform->calls().empty());
  (void)platform->uptime_secs();
  EXPECT_EQ(platform->calls(), (std::vector<Call>{{Op::uptime_secs, ""}}));
}

}  // namespace
}  // namespace tovrin::test_support
