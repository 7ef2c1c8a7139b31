// startup.disable against the simulated PC.

#include <algorithm>

#include "action_test_support.hpp"

namespace tovrin::actions {
namespace {

using namespace testing;
using core::PlatformError;

bool enabled(const ScriptedPc& pc, std::string_view id) {
  // A failed list read or a missing id records a test failure and returns false, so the caller's
  // own expectation fails as well.
  auto entries = pc.startup_entries();
  EXPECT_TRUE(entries);
  for (const auto& e : *entries) {
    if (e.id == id) return e.enabled;
  }
  ADD_FAILURE() << "no entry " << id;
  return false;
}

std::vector<Call> writes(const ScriptedPc& pc) {
  // Only the set_startup_enabled calls, in the order they were made.
  return pc.calls_of(Op::set_startup_enabled);
}

Call write(std::string id, bool on) {
  // The argument is the id, a space, then true or false; for example write("HKCU:Run:Zoom", false)
  // gives "HKCU:Run:Zoom false".
  return {Op::set_startup_enabled, id + (on ? " true" : " false")};
}

const Action& startup = action("startup.disable");
const Action& disk_clean = action("disk.clean");

// Describe reads the entry list once and gives one key per item, ending in the item's name part.
// Apply reads the entries once and writes false only for entries that are on, listing them under
// "reenable" in request order. Undo writes true for each listed entry. The extra "note" argument
// does not stop any of them.
TEST(StartupDisable, ApplyVerifyUndo) {
  auto pc = fresh_pc();
  // Zoom is already off; SecurityHealth is machine-wide.
  const Json args = from_text(
      R"({"items":["HKCU:Run:Spotify","HKCU:Run:Zoom","HKLM:Run:SecurityHealth"],"note":"x"})");

  auto keys = startup.describe(args, *pc);
  ASSERT_TRUE(keys) << keys.error().display();
  EXPECT_EQ(*keys, (std::vector<std::string>{"action.startup_disable.item:Spotify",
                                             "action.startup_disable.item:Zoom",
                                             "action.startup_disable.item:SecurityHealth"}));
  EXPECT_EQ(ops(*pc), std::vector<Op>{Op::startup_entries});

  pc->clear_calls();
  auto document = startup.apply(args, *pc);
  ASSERT_TRUE(document) << document.error().display();
  EXPECT_EQ((*document)["reenable"],
            from_text(R"(["HKCU:Run:Spotify","HKLM:Run:SecurityHealth"])"));
  // Every entry asked for, also one already off, is named: a later fix's leftovers on it are
  // handed to this step.
  EXPECT_EQ((*document)["items"], args["items"]);
  EXPECT_EQ(ops(*pc), (std::vector<Op>{Op::startup_entries, Op::set_startup_enabled,
                                       Op::set_startup_enabled}));
  EXPECT_EQ(writes(*pc), (std::vector<Call>{write("HKCU:Run:Spotify", false),
                                            write("HKLM:Run:SecurityHealth", false)}));

  auto verified = startup.verify(args, *pc);
  ASSERT_TRUE(verified);
  EXPECT_TRUE(*verified);

  pc->clear_calls();
  ASSERT_TRUE(startup.undo(through_text(*document), *pc));
  EXPECT_EQ(writes(*pc), (std::vector<Call>{write("HKCU:Run:Spotify", true),
                                            write("HKLM:Run:SecurityHealth", true)}));
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Spotify"));
  EXPECT_TRUE(enabled(*pc, "HKLM:Run:SecurityHealth"));
  EXPECT_FALSE(enabled(*pc, "HKCU:Run:Zoom"));
  EXPECT_FALSE(*startup.verify(args, *pc));
}

// Duplicates are not merged. Apply decides from the single entry list it read first, so Steam is
// written off twice and listed twice.
TEST(StartupDisable, AnIdListedTwiceIsSwitchedOffTwice) {
  auto pc = fresh_pc();
  const Json args = from_text(R"({"items":["HKCU:Run:Steam","HKCU:Run:Steam"]})");
  EXPECT_EQ(*startup.describe(args, *pc),
            (std::vector<std::string>{"action.startup_disable.item:Steam",
                                      "action.startup_disable.item:Steam"}));
  auto document = startup.apply(args, *pc);
  ASSERT_TRUE(document);
  EXPECT_EQ((*document)["reenable"], from_text(R"(["HKCU:Run:Steam","HKCU:Run:Steam"])"));
  EXPECT_EQ(writes(*pc).size(), 2u);
}

// Zoom is already off, so reenable is empty and undo makes no call.
TEST(StartupDisable, EverythingAlreadyOffWritesNothing) {
  auto pc = fresh_pc();
  const Json args = from_text(R"({"items":["HKCU:Run:Zoom"]})");
  auto document = startup.apply(args, *pc);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, from_text(R"({"items":["HKCU:Run:Zoom"],"reenable":[]})"));
  EXPECT_TRUE(*startup.verify(args, *pc));
  pc->clear_calls();
  ASSERT_TRUE(startup.undo(through_text(*document), *pc));
  EXPECT_TRUE(pc->calls().empty());
}

// Unknown ids are rejected before any write, so Spotify, listed first, stays on.
TEST(StartupDisable, AnUnknownIdChangesNothing) {
  auto pc = fresh_pc();
  auto result = startup.apply(from_text(R"({"items":["HKCU:Run:Spotify","HKCU:Run:Nope"]})"), *pc);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ActionError::invalid_params("unknown startup item HKCU:Run:Nope"));
  EXPECT_TRUE(writes(*pc).empty());
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Spotify"));
}

// Without the helper service a machine-wide entry cannot be switched.
std::shared_ptr<ScriptedPc> pc_without_helper() {
  // Machine-wide (HKLM) writes then fail with needs_admin, while per-user ones still work.
  return sample_pc_with([](Json& d) { d["helper_service_installed"] = false; });
}

// Trace: Spotify is switched off, Zoom is skipped as already off, Discord is switched off, and
// SecurityHealth fails. Discord and then Spotify are switched back, in reverse order, and Steam is
// never tried. Every switch-back succeeded, so nothing is carried.
TEST(StartupDisable, AFailedWriteSwitchesBackWhatThisCallSwitchedOff) {
  auto pc = pc_without_helper();
  auto result =
      startup.apply(from_text(R"({"items":["HKCU:Run:Spotify","HKCU:Run:Zoom","HKCU:Run:Discord",
                              "HKLM:Run:SecurityHealth","HKCU:Run:Steam"]})"),
                    *pc);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ActionError::platform(PlatformError::needs_admin()));
  EXPECT_EQ(writes(*pc),
            (std::vector<Call>{write("HKCU:Run:Spotify", false), write("HKCU:Run:Discord", false),
                               write("HKLM:Run:SecurityHealth", false),
                               write("HKCU:Run:Discord", true), write("HKCU:Run:Spotify", true)}));
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Spotify"));
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Discord"));
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Steam"));
  EXPECT_FALSE(enabled(*pc, "HKCU:Run:Zoom"));  // it was off before and stays so
  EXPECT_FALSE(result.error().left_changed());  // nothing left to record
}

// When switching back fails too, the error carries what stays off, so it can be recorded and
// undone later; an entry removed meanwhile has nothing to switch back and is not carried.
TEST(StartupDisable, WhatAFailedSwitchBackLeavesOffTravelsWithTheError) {
  // Spotify, Steam, OneDrive and Epic go off, then Discord's write fails. Switching back continues
  // past failures. OneDrive's not_found is dropped, Steam's failure is carried in reenable, and
  // Spotify and Epic come back on.
  auto pc = fresh_pc();
  pc->fail_when(Op::set_startup_enabled, "HKCU:Run:Discord false", PlatformError::os("denied"));
  pc->fail_when(Op::set_startup_enabled, "HKCU:Run:Steam true", PlatformError::os("denied"));
  pc->fail_when(Op::set_startup_enabled, "HKCU:Run:OneDrive true",
                PlatformError::not_found("OneDrive"));
  auto result = startup.apply(
      from_text(R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam","HKCU:Run:OneDrive",)"
                R"("HKCU:Run:Epic Games Launcher","HKCU:Run:Discord"]})"),
      *pc);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "os error: denied");
  ASSERT_TRUE(result.error().left_changed());
  EXPECT_EQ((*result.error().left_changed())["reenable"], from_text(R"(["HKCU:Run:Steam"])"));
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Spotify"));
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Epic Games Launcher"));
  EXPECT_FALSE(enabled(*pc, "HKCU:Run:Steam"));

  // Undoing what it carries puts the PC back.
  pc->clear_scripts();
  ASSERT_TRUE(startup.undo(through_text(*result.error().left_changed()), *pc));
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Steam"));
}

// Written ahead: the requested entries still on, in the order apply would switch them off.
// Undoing it before any change changes nothing; after the change it puts everything back.
TEST(StartupDisable, TheRollbackWrittenAheadCoversTheChangeAndIsHarmlessWithout) {
  auto pc = fresh_pc();
  const auto before = pc->describe();
  const Json args = from_text(
      R"({"items":["HKCU:Run:Spotify","HKCU:Run:Zoom","HKCU:Run:Nope","HKLM:Run:SecurityHealth"]})");
  // Preparing reads the entries once and lists only the requested entries that are on. Zoom (off)
  // and Nope (unknown) are skipped without error, unlike apply.
  auto prepared = startup.prepare_rollback(args, *pc);
  ASSERT_TRUE(prepared) << prepared.error().display();
  EXPECT_EQ((*prepared)["reenable"],
            from_text(R"(["HKCU:Run:Spotify","HKLM:Run:SecurityHealth"])"));
  EXPECT_EQ(ops(*pc), std::vector<Op>{Op::startup_entries});

  ASSERT_TRUE(startup.undo(through_text(*prepared), *pc));
  EXPECT_EQ(pc->describe(), before);
  // Only known ids are applied here, because apply would reject Nope.
  const Json known = from_text(R"({"items":["HKCU:Run:Spotify","HKLM:Run:SecurityHealth"]})");
  ASSERT_TRUE(startup.apply(known, *pc));
  ASSERT_TRUE(startup.undo(through_text(*prepared), *pc));
  EXPECT_EQ(pc->describe(), before);

  // The 1 to 20 item count is checked even when preparing. disk.clean prepares an empty object.
  EXPECT_EQ(startup.prepare_rollback(from_text(R"({"items":[]})"), *pc).error(),
            ActionError::invalid_params("items must contain 1..=20 ids"));
  EXPECT_EQ(disk_clean.prepare_rollback(from_text(R"({"areas":["user_temp"]})"), *pc).value(),
            Json::object());
}

TEST(StartupDisable, DescribeAndVerifyOfAnEntryThatIsGone) {
  auto pc = fresh_pc();
  // Describe omits an entry that no longer exists. Verify treats a missing entry as not switched
  // off and answers false.
  EXPECT_EQ(*startup.describe(from_text(R"({"items":["HKCU:Run:Gone","HKCU:Run:Zoom"]})"), *pc),
            std::vector<std::string>{"action.startup_disable.item:Zoom"});
  auto verified = startup.verify(from_text(R"({"items":["HKCU:Run:Zoom","HKCU:Run:Gone"]})"), *pc);
  ASSERT_TRUE(verified);
  EXPECT_FALSE(*verified);
}

TEST(StartupDisable, UndoPassesOverEntriesRemovedSince) {
  auto pc = fresh_pc();
  ASSERT_TRUE(startup.apply(from_text(R"({"items":["HKCU:Run:Spotify"]})"), *pc));
  pc->clear_calls();
  // The first program was uninstalled after the fix; the others are still there.
  ASSERT_TRUE(startup.undo(
      from_text(R"({"reenable":["HKCU:Run:Uninstalled","HKLM:Run:Gone","HKCU:Run:Spotify"]})"),
      *pc));
  // Three writes are attempted. The two for removed entries fail as not found and are passed over,
  // and Spotify is still switched on.
  EXPECT_EQ(writes(*pc).size(), 3u);
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Spotify"));
}

// Applying per-user entries succeeds without the helper. On undo, the machine-wide write's
// needs_admin stops it after Spotify, and that error is returned.
TEST(StartupDisable, UndoStopsAtAnyOtherError) {
  auto pc = pc_without_helper();
  ASSERT_TRUE(startup.apply(from_text(R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam"]})"), *pc));
  pc->clear_calls();
  auto result = startup.undo(
      from_text(R"({"reenable":["HKCU:Run:Spotify","HKLM:Run:SecurityHealth","HKCU:Run:Steam"]})"),
      *pc);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "needs administrator rights");
  EXPECT_EQ(writes(*pc).size(), 2u);  // Steam is not attempted
  EXPECT_TRUE(enabled(*pc, "HKCU:Run:Spotify"));
  EXPECT_FALSE(enabled(*pc, "HKCU:Run:Steam"));
}

TEST(StartupDisable, AFailedEntryListFailsEveryOperation) {
  auto pc = fresh_pc();
  // fail_always makes every entry list read fail. Describe, apply and verify each return that
  // error and none of them writes.
  pc->fail_always(Op::startup_entries, PlatformError::os("registry unreadable"));
  const Json args = from_text(R"({"items":["HKCU:Run:Spotify"]})");
  const ActionError expected = ActionError::platform(PlatformError::os("registry unreadable"));
  EXPECT_EQ(startup.describe(args, *pc).error(), expected);
  EXPECT_EQ(startup.apply(args, *pc).error(), expected);
  EXPECT_EQ(startup.verify(args, *pc).error(), expected);
  EXPECT_TRUE(writes(*pc).empty());
}

}  // namespace
}  // namespace tovrin::actions
