// The five network actions against the simulated PC.

#include "action_test_support.hpp"
#include "tovrin/protocol/messages.hpp"

namespace tovrin::actions {
namespace {

using namespace testing;
using core::PlatformError;

// Each handle is looked up once by its action id and used by every test below for describe, apply,
// verify, undo and prepare_rollback.
const Action& flush = action("network.flush_dns");
const Action& renew = action("network.renew_ip");
const Action& public_dns = action("network.use_public_dns");
const Action& proxy = action("network.clear_proxy");
const Action& adapters = action("network.enable_adapters");

// Dereferences the status without a check, so it assumes network_status succeeds at that point; no
// failure is scripted for it where this is called.
bool proxy_on(const ScriptedPc& pc) {
  return pc.network_status()->proxy_enabled;
}

// flush_dns and renew_ip share one pattern. Apply makes exactly its own platform call and returns
// an empty object. Verify then reports true. Undo refuses with a fixed message. A failure scripted
// for the operation comes back wrapped as ActionError::platform.
TEST(IrreversibleNetworkActions, ApplyCallsTheirOperationAndReturnAnEmptyDocument) {
  struct Case {
    const Action* action;
    Op op;
  } cases[] = {{&flush, Op::flush_dns}, {&renew, Op::renew_ip}};
  for (const auto& c : cases) {
    auto pc = fresh_pc();
    auto document = c.action->apply(Json(), *pc);
    ASSERT_TRUE(document) << c.action->id();
    EXPECT_EQ(*document, Json::object());
    EXPECT_EQ(ops(*pc), std::vector<Op>{c.op});
    EXPECT_TRUE(*c.action->verify(Json(), *pc));
    // The refusal comes from the action itself and does not depend on the document's contents.
    EXPECT_EQ(c.action->undo(through_text(*document), *pc).error().display(),
              "this change can't be undone");
    // Still one call after verify and the refused undo, so neither of them recorded a platform
    // call on the simulated PC.
    EXPECT_EQ(pc->calls().size(), 1u);

    // fail_next scripts one failure for the next call of that op only; the error is passed through
    // unchanged inside ActionError::platform.
    pc->fail_next(c.op, PlatformError::needs_admin());
    auto failed = c.action->apply(Json(), *pc);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ActionError::platform(PlatformError::needs_admin()));
  }
}

// The fresh sample starts with the proxy on. Apply reads network_status, writes set_proxy_enabled
// "false" and records was_enabled:true. Verify is true while the proxy is off. Undo of that
// document switches the proxy back on, so verify then turns false.
TEST(ClearProxy, SwitchesTheProxyOffAndBackOn) {
  auto pc = fresh_pc();
  ASSERT_TRUE(proxy_on(*pc));
  // Drops the status read done by proxy_on above, so ops() shows only what apply called.
  pc->clear_calls();
  auto document = proxy.apply(Json::object(), *pc);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, from_text(R"({"was_enabled":true})"));
  EXPECT_EQ(ops(*pc), (std::vector<Op>{Op::network_status, Op::set_proxy_enabled}));
  EXPECT_EQ(pc->calls_of(Op::set_proxy_enabled),
            (std::vector<Call>{{Op::set_proxy_enabled, "false"}}));
  EXPECT_TRUE(*proxy.verify(Json(), *pc));

  ASSERT_TRUE(proxy.undo(through_text(*document), *pc));
  EXPECT_TRUE(proxy_on(*pc));
  EXPECT_FALSE(*proxy.verify(Json(), *pc));
}

// With the proxy already off, apply stops after the status read and records false. Every undo
// below must then succeed with no call at all.
TEST(ClearProxy, AlreadyOffWritesNothingAndUndoesNothing) {
  auto pc = fresh_pc();
  ASSERT_TRUE(pc->set_proxy_enabled(false));
  pc->clear_calls();
  auto document = proxy.apply(Json(), *pc);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, from_text(R"({"was_enabled":false})"));
  EXPECT_EQ(ops(*pc), std::vector<Op>{Op::network_status});
  EXPECT_TRUE(*proxy.verify(Json(), *pc));

  // Only the JSON value true switches the proxy back on.
  for (std::string_view doc : {R"({"was_enabled":false})", R"({"was_enabled":"true"})",
                               R"({"was_enabled":1})", "{}", "[true]", "null"}) {
    // None of these documents is an error for undo: a false, a string, a number, a missing key, an
    // array and null all succeed silently.
    pc->clear_calls();
    EXPECT_TRUE(proxy.undo(from_text(doc), *pc)) << doc;
    EXPECT_TRUE(pc->calls().empty()) << doc;
  }
}

// Both a failed write during apply and a failed status read during verify reach display() as "os
// error: " followed by the platform message. In the apply case the status read before the write
// still succeeded.
TEST(ClearProxy, PlatformErrors) {
  auto pc = fresh_pc();
  pc->fail_next(Op::set_proxy_enabled, PlatformError::os("registry write failed"));
  auto result = proxy.apply(Json(), *pc);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "os error: registry write failed");

  pc->fail_next(Op::network_status, PlatformError::os("query failed"));
  EXPECT_EQ(proxy.verify(Json(), *pc).error().display(), "os error: query failed");
}

// The sample has two adapters, with Ethernet second. Apply enables the disabled ones and lists
// their names under "enabled". Undo disables exactly that list in one call.
TEST(EnableAdapters, TurnsOnTheDisabledAdaptersAndOffAgain) {
  auto pc = fresh_pc();
  ASSERT_TRUE(pc->disable_adapters({"Ethernet"}));
  pc->clear_calls();

  auto document = adapters.apply(Json(), *pc);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, from_text(R"({"enabled":["Ethernet"]})"));
  EXPECT_TRUE(*adapters.verify(Json(), *pc));

  pc->clear_calls();
  ASSERT_TRUE(adapters.undo(through_text(*document), *pc));
  // The disable_adapters argument is the adapter name list as compact JSON text.
  EXPECT_EQ(pc->calls(), (std::vector<Call>{{Op::disable_adapters, R"(["Ethernet"])"}}));
  auto status = pc->network_status();
  // Undo only disables. Both adapters are still listed, and index 1, Ethernet, is off again.
  ASSERT_EQ(status->adapters.size(), 2u);
  EXPECT_TRUE(status->adapters[1].disabled);
}

// Nothing is disabled in the fresh sample, so apply records an empty list and undo sends nothing.
TEST(EnableAdapters, NothingTurnedOnMeansNothingToUndo) {
  auto pc = fresh_pc();
  auto document = adapters.apply(Json(), *pc);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, from_text(R"({"enabled":[]})"));
  EXPECT_TRUE(*adapters.verify(Json(), *pc));  // answers from the adapters as they are
  pc->clear_calls();
  ASSERT_TRUE(adapters.undo(through_text(*document), *pc));
  EXPECT_TRUE(pc->calls().empty());
}

// With both adapters disabled, verify returns false rather than an error. Separately, an
// enable_adapters failure makes apply fail with its message.
TEST(EnableAdapters, VerifyIsFalseWithoutAUsableAdapter) {
  auto pc = fresh_pc();
  ASSERT_TRUE(pc->disable_adapters({"Wi-Fi", "Ethernet"}));
  auto verified = adapters.verify(Json(), *pc);
  ASSERT_TRUE(verified);
  EXPECT_FALSE(*verified);

  pc->fail_next(Op::enable_adapters, PlatformError::os("adapter error"));
  EXPECT_EQ(adapters.apply(Json(), *pc).error().display(), "os error: adapter error");
}

// restore_dns first puts Wi-Fi on two explicit servers. Apply then records the adapters it
// switched under "adapters" and each one's prior servers under "previous". Undo hands that
// "previous" list back in a single restore_dns call.
TEST(UsePublicDns, KeepsThePreviousServersAndPutsThemBack) {
  auto pc = fresh_pc();
  const std::vector<core::DnsSetting> own{
      {"Wi-Fi", {*base::parse_ipv4("192.168.1.1"), *base::parse_ipv4("10.0.0.53")}}};
  ASSERT_TRUE(pc->restore_dns(own));
  pc->clear_calls();

  auto document = public_dns.apply(Json(), *pc);
  ASSERT_TRUE(document) << document.error().display();
  EXPECT_EQ(
      *document,
      from_text(
          R"({"adapters":["Wi-Fi"],"previous":[{"adapter":"Wi-Fi","servers":["192.168.1.1","10.0.0.53"]}]})"));
  EXPECT_EQ(ops(*pc), (std::vector<Op>{Op::network_status, Op::use_public_dns}));

  pc->clear_calls();
  auto verified = public_dns.verify(Json(), *pc);
  ASSERT_TRUE(verified);
  EXPECT_TRUE(*verified);
  // Verify's only call is dns_resolves for kVerifyHost; the call's argument text is the host
  // followed by " false".
  EXPECT_EQ(pc->calls(),
            (std::vector<Call>{{Op::dns_resolves, std::string(kVerifyHost) + " false"}}));

  pc->clear_calls();
  ASSERT_TRUE(public_dns.undo(through_text(*document), *pc));
  EXPECT_EQ(
      pc->calls(),
      (std::vector<Call>{
          {Op::restore_dns, R"([{"adapter":"Wi-Fi","servers":["192.168.1.1","10.0.0.53"]}])"}}));
  // Back on its own servers, so switching again changes it again.
  EXPECT_EQ(*pc->use_public_dns(), own);
}

// Two applies are undone newest first. The later document sends nothing. The earlier one then
// sends one restore_dns carrying the empty server list.
TEST(UsePublicDns, AutomaticAndUnchangedAdapters) {
  auto pc = fresh_pc();
  // The sample's Wi-Fi takes its servers automatically: an empty list.
  auto first = public_dns.apply(Json(), *pc);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first,
            from_text(R"({"adapters":["Wi-Fi"],"previous":[{"adapter":"Wi-Fi","servers":[]}]})"));
  // Nothing left to change: an empty list, and an undo that sends nothing; the adapter it found
  // on the public pair is one the step keeps.
  auto second = public_dns.apply(Json(), *pc);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, from_text(R"({"adapters":["Wi-Fi"],"previous":[]})"));
  pc->clear_calls();
  ASSERT_TRUE(public_dns.undo(through_text(*second), *pc));
  EXPECT_TRUE(pc->calls().empty());

  ASSERT_TRUE(public_dns.undo(through_text(*first), *pc));
  EXPECT_EQ(pc->calls_of(Op::restore_dns).size(), 1u);
}

// Disabling Wi-Fi leaves verify answering false without an error. The undo document here has no
// "adapters" key, yet it still reaches restore_dns, and the not_found error comes back with its
// display text.
TEST(UsePublicDns, VerifyIsFalseWhenNamesDoNotResolve) {
  auto pc = fresh_pc();
  ASSERT_TRUE(pc->disable_adapters({"Wi-Fi"}));  // no route left
  auto verified = public_dns.verify(Json(), *pc);
  ASSERT_TRUE(verified);
  EXPECT_FALSE(*verified);

  pc->fail_next(Op::use_public_dns, PlatformError::needs_admin());
  EXPECT_EQ(public_dns.apply(Json(), *pc).error().display(), "needs administrator rights");
  pc->fail_next(Op::restore_dns, PlatformError::not_found("network adapter"));
  EXPECT_EQ(public_dns.undo(from_text(R"({"previous":[{"adapter":"Gone","servers":[]}]})"), *pc)
                .error()
                .display(),
            "item not found: network adapter");
}

// What each reversible network action writes ahead covers its change: undone before the change
// it changes nothing (the proxy switched on that is on, DNS servers already in place, adapters
// already off); undone after the change it puts the PC back as it was.
TEST(NetworkActions, TheRollbackWrittenAheadCoversTheChangeAndIsHarmlessWithout) {
  // sample_pc_with edits the sample's JSON before the PC is built. Ethernet (index 1) is disabled,
  // a disabled "USB LAN" is added, and "Ethernet 2" is given five static servers. Each reversible
  // action then has two adapters to act on.
  const auto pc_with_two_of_each = [] {
    return sample_pc_with([](Json& d) {
      auto& list = d["network"]["adapters"];
      list[1]["disabled"] = true;
      list.push_back(Json{{"name", "USB LAN"}, {"disabled", true}});
      list.push_back(
          Json{{"name", "Ethernet 2"},
               {"ip", "10.0.0.8"},
               {"dns_servers", {"10.0.0.53", "10.0.0.54", "10.0.0.55", "10.0.0.56", "10.0.0.57"}}});
    });
  };
  // prepared is the exact document prepare_rollback must produce for each action on that PC, in
  // the same shape apply records.
  struct Case {
    const Action& action;
    const char* prepared;
  } cases[] = {
      {proxy, R"({"was_enabled":true})"},
      {adapters, R"({"enabled":["Ethernet","USB LAN"]})"},
      {public_dns,
       R"({"adapters":["Wi-Fi","Ethernet 2"],"previous":[{"adapter":"Wi-Fi","servers":[]},)"
       R"({"adapter":"Ethernet 2","servers":["10.0.0.53","10.0.0.54","10.0.0.55","10.0.0.56",)"
       R"("10.0.0.57"]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action.id()));
    auto pc = pc_with_two_of_each();
    const auto before = pc->describe();
    // Preparing reads network_status only and writes nothing.
    auto prepared = c.action.prepare_rollback(Json(), *pc);
    ASSERT_TRUE(prepared) << prepared.error().display();
    EXPECT_EQ(*prepared, from_text(c.prepared));
    EXPECT_EQ(ops(*pc), std::vector<Op>{Op::network_status});

    // Undone before apply, each document is a no-op: it switches on a proxy that is on, disables
    // adapters already off and restores servers already in place.
    ASSERT_TRUE(c.action.undo(through_text(*prepared), *pc));
    EXPECT_EQ(pc->describe(), before);
    // The apply must visibly change the PC so that the second undo really has something to
    // reverse.
    ASSERT_TRUE(c.action.apply(Json(), *pc));
    EXPECT_NE(pc->describe(), before);
    ASSERT_TRUE(c.action.undo(through_text(*prepared), *pc));
    EXPECT_EQ(pc->describe(), before);
  }
  // Nothing that can be put back: the irreversible ones write an empty document.
  auto pc = fresh_pc();
  // The irreversible actions prepare an empty object and touch the PC not at all.
  EXPECT_EQ(flush.prepare_rollback(Json(), *pc).value(), Json::object());
  EXPECT_EQ(renew.prepare_rollback(Json(), *pc).value(), Json::object());
  EXPECT_TRUE(pc->calls().empty());
}

// A change whose undo the helper service would refuse is refused before anything changes.
TEST(NetworkActions, AChangeWhoseUndoWouldBeRefusedIsRefusedAhead) {
  // Builds a PC whose only network data is count adapters named "LAN 0" to "LAN count-1", each
  // parsed from the given fields.
  auto many = [](int count, const char* fields) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
      Json adapter = from_text(fields);
      adapter["name"] = "LAN " + std::to_string(i);
      list.push_back(std::move(adapter));
    }
    return test_support::pc_from(base::to_compact_text(Json{{"network", {{"adapters", list}}}}));
  };
  Json servers = Json::array();
  for (std::size_t i = 0; i <= protocol::kMaxDnsServers; ++i) {
    servers.push_back("10.0.3." + std::to_string(i + 1));
  }
  // A null error means the case must prepare successfully. Eight disabled adapters pass and nine
  // fail, so the adapter-count limit lies between them.
  struct Case {
    const char* name;
    std::shared_ptr<ScriptedPc> pc;
    const Action& action;
    const char* error;
  } cases[] = {
      {"nine adapters off", many(9, R"({"disabled":true})"), adapters,
       "os error: invalid adapter list"},
      {"eight adapters off", many(8, R"({"disabled":true})"), adapters, nullptr},
      {"nine adapters up", many(9, "{}"), public_dns, "os error: invalid DNS list"},
      {"more servers than the limit",
       test_support::pc_from(base::to_compact_text(
           Json{{"network", {{"adapters", {Json{{"name", "LAN"}, {"dns_servers", servers}}}}}}})),
       public_dns, "os error: invalid DNS servers"},
      {"an off adapter the service would not name",
       test_support::pc_from(R"({"network":{"adapters":[{"name":"Bob's LAN","disabled":true}]}})"),
       adapters, "os error: invalid adapter name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each refused case fails during prepare_rollback, after only the status read, so the PC is
    // left untouched.
    auto prepared = c.action.prepare_rollback(Json(), *c.pc);
    if (!c.error) {
      EXPECT_TRUE(prepared) << prepared.error().display();
      continue;
    }
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().display(), c.error);
    EXPECT_EQ(ops(*c.pc), std::vector<Op>{Op::network_status});
  }
}

// What the helper service says a failed change left in place becomes the rollback document the
// action's error carries.
TEST(NetworkActions, WhatAFailedServiceChangeLeftTravelsWithTheError) {
  // The first part of LeftChanged names the adapters left enabled, and the second lists DNS
  // settings left replaced. Each is turned into the same document shape that apply records. An
  // empty LeftChanged carries no document at all.
  struct Case {
    const Action& action;
    Op op;
    core::LeftChanged left;
    const char* document;  // nullptr: nothing left
  } cases[] = {
      {adapters,
       Op::enable_adapters,
       {{"Ethernet", "USB LAN"}, {}},
       R"({"enabled":["Ethernet","USB LAN"]})"},
      {adapters, Op::enable_adapters, {}, nullptr},
      {public_dns,
       Op::use_public_dns,
       {{}, {{"Wi-Fi", {*base::parse_ipv4("10.0.0.53")}}}},
       R"({"adapters":["Wi-Fi"],"previous":[{"adapter":"Wi-Fi","servers":["10.0.0.53"]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action.id()));
    auto pc = fresh_pc();
    // with_left_changed attaches the leftovers to the platform error. The error's display text is
    // unchanged by this.
    pc->fail_next(c.op, PlatformError::os("stuck").with_left_changed(c.left));
    auto result = c.action.apply(Json(), *pc);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "os error: stuck");
    if (c.document) {
      ASSERT_TRUE(result.error().left_changed());
      EXPECT_EQ(*result.error().left_changed(), from_text(c.document));
    } else {
      EXPECT_FALSE(result.error().left_changed());
    }
  }
}

}  // namespace
}  // namespace tovrin::actions
