#include "fixes.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "support.hpp"
#include "tovrin/testing/journal_steps.hpp"

namespace tovrin::shell {
namespace {

using actions::EntryStatus;
using core::PlatformError;
using namespace testing;

constexpr std::int64_t kNow = 1'750'000'000;

class FixesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = actions::open_journal(folder_.path());
    ASSERT_TRUE(opened) << opened.error().display();
    journal_ = std::make_shared<GuardedJournal>(std::move(*opened));
  }

  void sql(const std::string& text) { journal_sql(folder_.path(), text); }

  Json apply(const ScriptedPc& pc, const std::vector<FixRequest>& fixes,
             const actions::RecipeCatalog* catalog = nullptr) {
    auto result = catalog ? apply_fixes_with_catalog(*catalog, journal_, pc, fixes, clock_)
                          : apply_job(journal_, pc, fixes, clock_);
    if (!result) {
      ADD_FAILURE() << result.error();
      return Json();
    }
    return from_text(base::to_compact_text(*result));
  }

  actions::JournalEntry load(std::int64_t id) {
    auto entry = actions::journal_load(journal_->journal, id);
    if (!entry) ADD_FAILURE() << entry.error().display();
    return entry.value_or(actions::JournalEntry{});
  }

  std::vector<bool> undone_flags(std::int64_t id) {
    std::vector<bool> out;
    for (const auto& step : load(id).steps) out.push_back(step.undone);
    return out;
  }

  // An entry written straight into the journal.
  std::int64_t add_entry(std::int64_t created_at, EntryStatus status,
                         const std::vector<std::pair<std::string, std::string>>& steps) {
    auto& j = journal_->journal;
    auto id = actions::insert_entry(j, created_at, "recipe.clear_proxy");
    EXPECT_TRUE(id);
    for (const auto& [action, rollback] : steps) {
      EXPECT_TRUE(test_support::insert_step(j, *id, action, rollback));
    }
    if (status != EntryStatus::applying) {
      EXPECT_TRUE(actions::set_entry_status(j, *id, status));
    }
    return id.value_or(0);
  }

  // The entry of the newest fix.
  std::int64_t report_entry_id() {
    auto ids = actions::entry_ids_with_status(journal_->journal, EntryStatus::failed);
    if (!ids || ids->empty()) {
      ADD_FAILURE() << "no failed entry";
      return 0;
    }
    return ids->back();
  }

  Json history() { return answer(history_job(journal_, clock_)); }

  TempFolder folder_;
  std::shared_ptr<GuardedJournal> journal_;
  Clock clock_ = [] { return kNow; };
};

FixRequest request(std::string finding, std::string recipe, std::string params = "{}") {
  return FixRequest{std::move(finding), std::move(recipe), from_text(params)};
}

// The sample PC: a proxy switched on, the helper service installed, restore points supported.
std::shared_ptr<ScriptedPc> fresh_pc_for_fixes() {
  return sample_pc_with([](Json&) {});
}

bool proxy_on(const ScriptedPc& pc) {
  return pc.network_status().value().proxy_enabled;
}

const std::pair<std::string, std::string> kProxyStep{"network.clear_proxy",
                                                     R"({"was_enabled":true})"};

// --- Apply ------------------------------------------------------------------------------------

TEST_F(FixesTest, EmptyListMakesNoRestorePointAndNoEntry) {
  auto pc = fresh_pc_for_fixes();
  EXPECT_EQ(apply(*pc, {}).dump(), R"({"outcomes":[],"restore_point":false})");
  EXPECT_TRUE(pc->calls().empty());
  EXPECT_EQ(history().dump(), "[]");
}

TEST_F(FixesTest, ReversibleFixIsRecordedAndUndoable) {
  auto pc = fresh_pc_for_fixes();
  auto result = apply_job(journal_, *pc, {request("proxy_on", "clear_proxy")}, clock_);
  EXPECT_EQ(compact(result),
            R"({"outcomes":[{"finding_id":"proxy_on","recipe_id":"clear_proxy","entry_id":1,)"
            R"("ok":true,"changed":["action.network.clear_proxy"],"undoable":true,)"
            R"("freed_bytes":null,"result_unknown":false,"journal_failed":false,"blocked_by":null,)"
            R"("blocked_undoable":false}],)"
            R"("restore_point":true})");
  EXPECT_FALSE(proxy_on(*pc));
  EXPECT_EQ(compact(history_job(journal_, clock_)),
            R"([{"id":1,"created_at":1750000000,"title_key":"recipe.clear_proxy",)"
            R"("status":"applied","can_undo":true,"reversible":true,"freed_bytes":null,)"
            R"("result_unknown":false,"left_undone":false}])");
  EXPECT_EQ(load(1).steps.at(0).rollback.dump(), R"({"was_enabled":true})");
}

TEST_F(FixesTest, DiskCleaningReportsFreedBytesAndCannotBeUndone) {
  auto pc = fresh_pc_for_fixes();
  auto report =
      apply(*pc, {request("junk", "free_disk_space", R"({"areas":["user_temp","crash_dumps"]})")});
  const auto& outcome = report["outcomes"][0];
  EXPECT_EQ(outcome["ok"], true);
  EXPECT_EQ(outcome["undoable"], false);
  EXPECT_EQ(outcome["freed_bytes"], 812345344u + 396361728u);
  EXPECT_EQ(outcome["changed"].dump(),
            R"(["action.disk_clean.area.user_temp","action.disk_clean.area.crash_dumps"])");
  EXPECT_EQ(history()[0]["freed_bytes"], 812345344u + 396361728u);
}

TEST_F(FixesTest, UnknownRecipeFailsAloneAndMakesNoEntry) {
  auto pc = fresh_pc_for_fixes();
  auto report = apply(*pc, {request("a", "clear_proxy"), request("b", "no_such_recipe"),
                            request("c", "flush_dns")});
  ASSERT_EQ(report["outcomes"].size(), 3u);
  EXPECT_EQ(report["outcomes"][0]["entry_id"], 1);
  EXPECT_EQ(
      report["outcomes"][1].dump(),
      R"({"blocked_by":null,"blocked_undoable":false,"changed":[],"entry_id":null,"finding_id":"b","freed_bytes":null,"journal_failed":false,"ok":false,)"
      R"("recipe_id":"no_such_recipe","result_unknown":false,"undoable":false})");
  EXPECT_EQ(report["outcomes"][2]["entry_id"], 2);
  EXPECT_EQ(report["outcomes"][2]["ok"], true);
  EXPECT_EQ(report["outcomes"][2]["undoable"], false);  // flushing the cache is for good
  EXPECT_EQ(history().size(), 2u);
}

TEST_F(FixesTest, RestorePointIsMadeOnceBeforeTheFirstRequestWhenOnlyTheSecondChangesSomething) {
  auto pc = fresh_pc_for_fixes();
  // An id no entry has describes no change (and fails to apply).
  auto report = apply(*pc, {request("a", "disable_startup_items", R"({"items":["HKCU:Run:Nope"]})"),
                            request("b", "clear_proxy")});
  EXPECT_EQ(report["restore_point"], true);
  EXPECT_EQ(report["outcomes"][0]["ok"], false);
  EXPECT_EQ(report["outcomes"][1]["ok"], true);
  // Describe, restore point, describe, write-ahead read and apply for the first; write-ahead
  // read, apply and verify for the second.
  EXPECT_EQ(
      call_texts(pc->calls()),
      (std::vector<std::string>{"startup_entries", "create_restore_point", "startup_entries",
                                "startup_entries", "startup_entries", "network_status",
                                "network_status", "set_proxy_enabled false", "network_status"}));
}

TEST_F(FixesTest, FailedRestorePointDoesNotStopTheFixes) {
  auto pc = sample_pc_with([](Json& d) { d["restore_points_supported"] = false; });
  auto report = apply(*pc, {request("a", "clear_proxy")});
  EXPECT_EQ(report["restore_point"], false);
  EXPECT_EQ(report["outcomes"][0]["ok"], true);
  EXPECT_FALSE(proxy_on(*pc));
}

// A proxy to clear and one adapter, switched off, whose radio is off too: enabling it does not
// make it usable, so the second step's verify answers false.
constexpr std::string_view kRadioOffPc =
    R"({"network":{"proxy_enabled":true,"adapters":[)"
    R"({"name":"Wi-Fi","wired":false,"disabled":true,"radio_on":false}]}})";

TEST_F(FixesTest, VerifyFalseUndoesThatStepAndTheEarlierOnesNewestFirst) {
  auto pc = pc_from(kRadioOffPc);
  const auto before = pc->describe();
  auto report = apply(*pc, {request("a", "proxy_then_adapter")}, &two_step_catalog());
  EXPECT_EQ(
      report["outcomes"][0].dump(),
      R"({"blocked_by":null,"blocked_undoable":false,"changed":[],"entry_id":null,"finding_id":"a","freed_bytes":null,"journal_failed":false,"ok":false,)"
      R"("recipe_id":"proxy_then_adapter","result_unknown":false,"undoable":false})");
  EXPECT_EQ(call_texts(pc->calls()),
            (std::vector<std::string>{"create_restore_point", "network_status", "network_status",
                                      "set_proxy_enabled false", "network_status", "network_status",
                                      "enable_adapters", "network_status",
                                      R"(disable_adapters ["Wi-Fi"])", "set_proxy_enabled true"}));
  EXPECT_EQ(pc->describe(), before);
  EXPECT_EQ(load(1).status, EntryStatus::failed);
  EXPECT_EQ(undone_flags(1), (std::vector<bool>{true, true}));
}

// A verify that fails with an error is no proof either: its change is undone like the rest.
TEST_F(FixesTest, VerifyErrorUndoesThatStepToo) {
  auto pc = fresh_pc_for_fixes();
  const auto before = pc->describe();
  pc->fail_always(Op::dns_resolves, PlatformError::os("resolver gone"));
  auto report = apply(*pc, {request("a", "proxy_then_dns")}, &two_step_catalog());
  EXPECT_EQ(report["outcomes"][0]["ok"], false);
  const auto calls = call_texts(pc->calls());
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"dns_resolves www.microsoft.com false",
                                      R"(restore_dns [{"adapter":"Wi-Fi","servers":[]}])",
                                      "set_proxy_enabled true"}));
  EXPECT_EQ(pc->describe(), before);
  EXPECT_EQ(load(1).status, EntryStatus::failed);
  EXPECT_EQ(undone_flags(1), (std::vector<bool>{true, true}));
}

// The journal refusing a write: a step it cannot write ahead is never applied; a step it cannot
// complete is still covered by what was written ahead. Either way the fix is rolled back.
TEST_F(FixesTest, AStepTheJournalCannotRecordIsRolledBack) {
  struct Case {
    const char* name;
    const char* trigger;
    std::vector<std::string> last_calls;
    std::vector<bool> undone;
  } cases[] = {
      {"not written ahead",
       "CREATE TRIGGER t BEFORE INSERT ON steps WHEN NEW.idx = 1 "
       "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
       {"network_status", "set_proxy_enabled true"},
       {true}},
      {"not completed",
       "CREATE TRIGGER t BEFORE UPDATE ON steps WHEN OLD.idx = 1 AND NEW.pending IS NULL "
       "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
       {"use_public_dns", R"(restore_dns [{"adapter":"Wi-Fi","servers":[]}])",
        "set_proxy_enabled true"},
       {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    sql("DROP TRIGGER IF EXISTS t;");
    sql(c.trigger);
    auto pc = fresh_pc_for_fixes();
    const auto before = pc->describe();
    auto report = apply(*pc, {request("a", "proxy_then_dns")}, &two_step_catalog());
    EXPECT_EQ(report["outcomes"][0]["ok"], false);
    const auto calls = call_texts(pc->calls());
    ASSERT_GE(calls.size(), c.last_calls.size());
    EXPECT_EQ(
        std::vector<std::string>(calls.end() - static_cast<long>(c.last_calls.size()), calls.end()),
        c.last_calls);
    EXPECT_EQ(pc->describe(), before);
    const auto id = report_entry_id();
    EXPECT_EQ(load(id).status, EntryStatus::failed);
    EXPECT_EQ(undone_flags(id), c.undone);
  }
}

// The disk fills up at each write of an apply in turn, and stays full for every write after it.
// Whatever the write, the outcome tells what is on the PC: applied, nothing changed, or a change
// left under its entry; "nothing changed" only when nothing is. A journal that failed is never
// told as a missing answer. Once the disk has room, a start leaves the PC as the outcome said.
TEST_F(FixesTest, AFullDiskAtAnyJournalWriteOfAnApplyLeavesTheTruthOnThePc) {
  // Every write to the journal's tables counts; from the `full_from`th on each fails.
  const auto fill_disk_from = [&](int full_from) {
    sql(
        fmt::format("CREATE TABLE IF NOT EXISTS writes (n INTEGER); DELETE FROM writes;"
                    "INSERT INTO writes VALUES (0);"
                    "CREATE TABLE IF NOT EXISTS full_from (n INTEGER); DELETE FROM full_from;"
                    "INSERT INTO full_from VALUES ({});",
                    full_from));
    for (const char* what :
         {"INSERT ON entries", "UPDATE ON entries", "INSERT ON steps", "UPDATE ON steps"}) {
      const std::string name =
          fmt::format("full_{}", std::string(what).substr(0, 6) + std::string(what).substr(10));
      sql(fmt::format(
          "DROP TRIGGER IF EXISTS {0}; CREATE TRIGGER {0} BEFORE {1} BEGIN "
          "UPDATE writes SET n = n + 1; SELECT RAISE(ABORT, 'database or disk is full') "
          "WHERE (SELECT n FROM writes) >= (SELECT n FROM full_from); END;",
          name, what));
    }
  };
  const auto free_disk = [&] {
    sql("DROP TRIGGER IF EXISTS full_INSERTentries; DROP TRIGGER IF EXISTS full_UPDATEentries;"
        "DROP TRIGGER IF EXISTS full_INSERTsteps; DROP TRIGGER IF EXISTS full_UPDATEsteps;");
  };
  const auto writes = [&] {
    sqlite3* db = nullptr;
    const auto name = (folder_.path() / "journal.db").u8string();
    EXPECT_EQ(sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT n FROM writes", -1, &stmt, nullptr);
    int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
  };

  struct Case {
    const char* what;
    const char* recipe;
    bool roll_back_fails;  // the PC refuses to put the change back as well
  };
  const Case cases[] = {
      {"one step", "clear_proxy", false},
      {"two steps", "proxy_then_dns", false},
      {"one step, its roll-back refused too", "clear_proxy", true},
  };
  for (const auto& c : cases) {
    // How many writes an apply makes with room to spare.
    sql("DROP TABLE IF EXISTS writes; DROP TABLE IF EXISTS full_from;");
    sql("DELETE FROM steps; DELETE FROM entries; DELETE FROM sqlite_sequence;");
    fill_disk_from(1'000'000);
    const actions::RecipeCatalog* catalog =
        std::string_view(c.recipe) == "clear_proxy" ? nullptr : &two_step_catalog();
    ASSERT_EQ(apply(*fresh_pc_for_fixes(), {request("a", c.recipe)}, catalog)["outcomes"][0]["ok"],
              true);
    const int total = writes();
    ASSERT_GE(total, 4);

    for (int full_from = 1; full_from <= total; ++full_from) {
      SCOPED_TRACE(fmt::format("{}: full from write {} of {}", c.what, full_from, total));
      free_disk();
      sql("DELETE FROM steps; DELETE FROM entries; DELETE FROM sqlite_sequence;");
      fill_disk_from(full_from);
      auto pc = fresh_pc_for_fixes();
      const auto before = pc->describe();
      if (c.roll_back_fails) {
        pc->fail_when(Op::set_proxy_enabled, "true", PlatformError::os("access denied"));
      }
      const auto outcome = apply(*pc, {request("a", c.recipe)}, catalog)["outcomes"][0];
      const bool changed = pc->describe() != before;

      EXPECT_EQ(outcome["result_unknown"], false);
      if (outcome["ok"] == true) {
        ADD_FAILURE() << "an apply whose journal failed cannot be applied: " << outcome.dump();
      } else if (outcome["entry_id"].is_null()) {
        EXPECT_FALSE(changed) << "\"nothing changed\" while something is: " << outcome.dump();
        EXPECT_EQ(outcome["journal_failed"], true);
      } else {
        EXPECT_TRUE(c.roll_back_fails);
        EXPECT_TRUE(changed);
        EXPECT_EQ(outcome["journal_failed"], true);
      }

      // Room again, and a start: the PC as it was before the fix.
      free_disk();
      pc->clear_scripts();
      recover_interrupted_fixes(journal_->journal, *pc);
      EXPECT_EQ(pc->describe(), before);
      const auto items = history();
      for (const auto& item : items) EXPECT_EQ(item["can_undo"], false) << item.dump();
    }
  }
}

// A roll-back that cannot undo every step leaves what it could not undo recorded: the fix is
// "failed", and history offers to undo what it left on the PC.
TEST_F(FixesTest, WhatARollBackCannotUndoStaysUndoableFromHistory) {
  auto pc = pc_from(kRadioOffPc);
  const auto before = pc->describe();
  pc->fail_when(Op::set_proxy_enabled, "true", PlatformError::needs_admin());
  auto report = apply(*pc, {request("a", "proxy_then_adapter")}, &two_step_catalog());
  // The outcome names the entry, so the page can offer the undo at once.
  EXPECT_EQ(
      report["outcomes"][0].dump(),
      R"({"blocked_by":null,"blocked_undoable":false,"changed":[],"entry_id":1,"finding_id":"a","freed_bytes":null,"journal_failed":false,"ok":false,)"
      R"("recipe_id":"proxy_then_adapter","result_unknown":false,"undoable":true})");
  EXPECT_EQ(load(1).status, EntryStatus::failed);
  EXPECT_EQ(undone_flags(1), (std::vector<bool>{false, true}));
  EXPECT_EQ(history()[0]["status"], "failed");
  EXPECT_EQ(history()[0]["can_undo"], true);

  pc->clear_scripts();
  pc->clear_calls();
  EXPECT_EQ(compact(undo_job(journal_, *pc, 1, clock_)), "null");
  EXPECT_EQ(call_texts(pc->calls()), (std::vector<std::string>{"set_proxy_enabled true"}));
  EXPECT_EQ(pc->describe(), before);
  // It never was applied: it stays failed, with nothing left to undo.
  EXPECT_EQ(load(1).status, EntryStatus::failed);
  EXPECT_EQ(history()[0]["can_undo"], false);
}

// startup.disable whose own roll-back fails part-way: what stayed off is recorded, never dropped.
TEST_F(FixesTest, EntriesAFailedStartupStepLeavesOffAreRecordedForUndo) {
  auto pc = fresh_pc_for_fixes();
  const auto before = pc->describe();
  pc->fail_when(Op::set_startup_enabled, "HKCU:Run:Discord false", PlatformError::os("denied"));
  pc->fail_when(Op::set_startup_enabled, "HKCU:Run:Steam true", PlatformError::os("denied"));
  auto report = apply(*pc, {request("a", "disable_startup_items",
                                    R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam",)"
                                    R"("HKCU:Run:Discord"]})")});
  EXPECT_EQ(report["outcomes"][0]["ok"], false);
  const auto entry = load(1);
  EXPECT_EQ(entry.status, EntryStatus::failed);
  ASSERT_EQ(entry.steps.size(), 1u);
  EXPECT_EQ(entry.steps[0].rollback["reenable"].dump(), R"(["HKCU:Run:Steam"])");
  EXPECT_FALSE(entry.steps[0].undone);
  EXPECT_EQ(history()[0]["can_undo"], true);

  pc->clear_scripts();
  ASSERT_TRUE(undo_job(journal_, *pc, 1, clock_));
  EXPECT_EQ(pc->describe(), before);
}

// A failed apply that put everything back leaves a step that is complete and undone: the
// history shows the fix failed with nothing to undo.
TEST_F(FixesTest, AFailedStepThatPutEverythingBackLeavesNothingToUndo) {
  auto pc = fresh_pc_for_fixes();
  const auto before = pc->describe();
  pc->fail_when(Op::set_startup_enabled, "HKCU:Run:Discord false", PlatformError::os("denied"));
  auto report = apply(*pc, {request("a", "disable_startup_items",
                                    R"({"items":["HKCU:Run:Spotify","HKCU:Run:Discord"]})")});
  EXPECT_EQ(report["outcomes"][0]["ok"], false);
  EXPECT_EQ(pc->describe(), before);
  const auto entry = load(1);
  EXPECT_EQ(entry.status, EntryStatus::failed);
  ASSERT_EQ(entry.steps.size(), 1u);
  EXPECT_TRUE(entry.steps[0].undone);
  EXPECT_FALSE(entry.steps[0].pending);
  EXPECT_EQ(history()[0]["can_undo"], false);
}

// How a privileged change ends at the helper client, and what the outcome, the journal and
// history then say. Without a reply the change may have been made (the service did it and the
// reply was lost) or not (it was still at it): either way the step stays as written ahead, the
// fix is offered for undo, and the undo puts back what was there before.
TEST_F(FixesTest, EachEndingOfAHelperCallIsRecordedAsWhatIsKnown) {
  const auto unknown = [](std::string text) {
    return PlatformError::os(std::move(text)).with_unknown_outcome();
  };
  constexpr const char* kUnknownOutcome =
      R"({"blocked_by":null,"blocked_undoable":false,"changed":[],"entry_id":1,"finding_id":"dns","freed_bytes":null,"journal_failed":false,"ok":false,)"
      R"("recipe_id":"use_public_dns","result_unknown":true,"undoable":true})";
  struct Case {
    const char* ending;
    std::function<void(ScriptedPc&)> script;
    bool changed_now;  // whether the DNS servers were switched
    const char* outcome;
    bool pending;
    bool undone;
    const char* history;  // status, can_undo, result_unknown
  } cases[] = {
      {"answer", [](ScriptedPc&) {}, true,
       R"({"blocked_by":null,"blocked_undoable":false,"changed":["action.network.use_public_dns"],"entry_id":1,"finding_id":"dns",)"
       R"("freed_bytes":null,"journal_failed":false,"ok":true,"recipe_id":"use_public_dns","result_unknown":false,)"
       R"("undoable":true})",
       false, false, "applied true false"},
      {"refusal",
       [](ScriptedPc& pc) {
         pc.fail_next(Op::use_public_dns, PlatformError::os("invalid DNS list"));
       },
       false,
       R"({"blocked_by":null,"blocked_undoable":false,"changed":[],"entry_id":null,"finding_id":"dns","freed_bytes":null,"journal_failed":false,"ok":false,)"
       R"("recipe_id":"use_public_dns","result_unknown":false,"undoable":false})",
       false, true, "failed false false"},
      {"broken pipe after the change",
       [&](ScriptedPc& pc) {
         pc.lose_reply_next(Op::use_public_dns, unknown("EOF while parsing"));
       },
       true, kUnknownOutcome, true, false, "failed true true"},
      {"time limit before the change",
       [&](ScriptedPc& pc) {
         pc.fail_next(Op::use_public_dns, unknown("the helper service did not answer in time"));
       },
       false, kUnknownOutcome, true, false, "failed true true"},
      {"reply over the line limit",
       [&](ScriptedPc& pc) {
         pc.lose_reply_next(Op::use_public_dns, unknown("EOF while parsing a string"));
       },
       true, kUnknownOutcome, true, false, "failed true true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    sql("DELETE FROM steps; DELETE FROM entries; DELETE FROM sqlite_sequence;");
    auto pc = fresh_pc_for_fixes();
    const auto before = pc->describe();
    c.script(*pc);
    auto report = apply(*pc, {request("dns", "use_public_dns")});
    EXPECT_EQ(report["outcomes"][0].dump(), c.outcome);
    const auto wifi_dns = pc->network_status().value().adapters.at(0).dns_servers;
    EXPECT_EQ(!wifi_dns.empty(), c.changed_now);
    // Nothing is put back while the service may still be at it.
    EXPECT_TRUE(pc->calls_of(Op::restore_dns).empty());

    const auto entry = load(1);
    ASSERT_EQ(entry.steps.size(), 1u);
    EXPECT_EQ(entry.steps[0].pending, c.pending);
    EXPECT_EQ(entry.steps[0].undone, c.undone);
    EXPECT_EQ(entry.steps[0].rollback.dump(),
              R"({"adapters":["Wi-Fi"],"previous":[{"adapter":"Wi-Fi","servers":[]}]})");
    const auto item = history()[0];
    EXPECT_EQ(fmt::format("{} {} {}", item["status"].get<std::string>(), item["can_undo"].dump(),
                          item["result_unknown"].dump()),
              c.history);
    EXPECT_EQ(item["left_undone"], false);

    if (item["can_undo"] == true) {
      pc->clear_calls();
      EXPECT_EQ(compact(undo_job(journal_, *pc, 1, clock_)), "null");
      EXPECT_EQ(call_texts(pc->calls()),
                (std::vector<std::string>{R"(restore_dns [{"adapter":"Wi-Fi","servers":[]}])"}));
      EXPECT_EQ(pc->describe(), before);
      // A failed fix stays failed, since it never was applied, but is told apart from a fix that
      // changed nothing.
      const auto undone = history()[0];
      const bool applied = item["status"] == "applied";
      EXPECT_EQ(undone["status"], applied ? "undone" : "failed");
      EXPECT_EQ(undone["can_undo"], false);
      EXPECT_EQ(undone["result_unknown"], false);
      EXPECT_EQ(undone["left_undone"], !applied);
    }
  }
}

// A fix kept from running by an earlier change whose put-back got no answer says so: that change
// may be back already, or not yet, and its undo is still offered.
TEST_F(FixesTest, AFixKeptFromRunningByAPutBackWithoutAnswerSaysItsResultIsUnknown) {
  auto pc = fresh_pc_for_fixes();
  pc->lose_reply_next(Op::use_public_dns, PlatformError::os("EOF").with_unknown_outcome());
  ASSERT_EQ(apply(*pc, {request("dns", "use_public_dns")})["outcomes"][0]["entry_id"], 1);
  pc->fail_next(
      Op::restore_dns,
      PlatformError::os("the helper service did not answer in time").with_unknown_outcome());
  const auto second = apply(*pc, {request("dns", "use_public_dns")})["outcomes"][0];
  EXPECT_EQ(second["ok"], false);
  EXPECT_EQ(second["blocked_by"], 1);
  EXPECT_EQ(second["blocked_undoable"], true);
  EXPECT_EQ(second["result_unknown"], true);
  EXPECT_EQ(second["journal_failed"], false);

  // Refused outright, it is known not to be back.
  pc->fail_next(Op::restore_dns, PlatformError::needs_admin());
  const auto third = apply(*pc, {request("dns", "use_public_dns")})["outcomes"][0];
  EXPECT_EQ(third["blocked_by"], 1);
  EXPECT_EQ(third["result_unknown"], false);
}

// A machine-wide startup entry switched through the service, whose reply never came: undo turns
// it back on.
TEST_F(FixesTest, AStartupEntryWhoseSwitchWasNeverAnsweredIsTurnedBackOnByUndo) {
  auto pc = fresh_pc_for_fixes();
  const auto before = pc->describe();
  pc->lose_reply_next(
      Op::set_startup_enabled,
      PlatformError::os("the helper service did not answer in time").with_unknown_outcome());
  auto report = apply(*pc, {request("a", "disable_startup_items",
                                    R"({"items":["HKLM:Run:Adobe Acrobat Update"]})")});
  EXPECT_EQ(report["outcomes"][0]["result_unknown"], true);
  EXPECT_EQ(report["outcomes"][0]["undoable"], true);
  EXPECT_EQ(load(1).steps.at(0).rollback["reenable"].dump(),
            R"(["HKLM:Run:Adobe Acrobat Update"])");
  ASSERT_TRUE(undo_job(journal_, *pc, 1, clock_));
  EXPECT_EQ(pc->describe(), before);
}

// What a failed fix left on the PC is undoable for as long as it is there, past the 30 days of
// an applied fix.
TEST_F(FixesTest, WhatAFailedFixLeftIsStillUndoableAfterThirtyDays) {
  auto pc = fresh_pc_for_fixes();
  const auto before = pc->describe();
  pc->lose_reply_next(Op::use_public_dns, PlatformError::os("EOF").with_unknown_outcome());
  (void)apply(*pc, {request("dns", "use_public_dns")});
  const auto applied = add_entry(kNow, EntryStatus::applied, {kProxyStep});

  clock_ = [] { return kNow + 31 * 86400; };
  auto items = history();
  EXPECT_EQ(items[0]["id"], applied);
  EXPECT_EQ(items[0]["can_undo"], false);
  EXPECT_EQ(items[1]["can_undo"], true);
  EXPECT_EQ(undo_job(journal_, *pc, applied, clock_),
            std::unexpected(std::string("this fix can no longer be undone")));
  EXPECT_EQ(compact(undo_job(journal_, *pc, 1, clock_)), "null");
  EXPECT_EQ(pc->describe(), before);
  EXPECT_EQ(load(1).status, EntryStatus::failed);
  EXPECT_EQ(history()[1]["can_undo"], false);
}

// History waits on the outer lock, which the apply job holds across its platform calls.
TEST_F(FixesTest, ApplyHoldsTheJournalLockWhileItChangesThePc) {
  auto pc = fresh_pc_for_fixes();
  auto gate = std::make_shared<test_support::Gate>();
  pc->gate_next(Op::set_proxy_enabled, gate);
  std::thread job([&] { (void)apply(*pc, {request("a", "clear_proxy")}); });
  gate->wait_entered();
  const bool free = journal_->mutex.try_lock();
  if (free) journal_->mutex.unlock();
  gate->release();
  job.join();
  EXPECT_FALSE(free);
  EXPECT_EQ(history()[0]["status"], "applied");
}

// --- Undo and history ------------------------------------------------------------------------

TEST_F(FixesTest, UndoWindowEndsAfterThirtyDays) {
  auto pc = pc_from(R"({"network":{"proxy_enabled":false}})");
  const auto inside = add_entry(kNow - 2591999, EntryStatus::applied, {kProxyStep});
  const auto outside = add_entry(kNow - 2592000, EntryStatus::applied, {kProxyStep});
  const auto future = add_entry(kNow + 3600, EntryStatus::applied, {kProxyStep});

  auto items = history();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["id"], future);
  EXPECT_EQ(items[0]["can_undo"], true);  // the clock was set back
  EXPECT_EQ(items[1]["can_undo"], false);
  EXPECT_EQ(items[2]["can_undo"], true);

  auto refused = undo_job(journal_, *pc, outside, clock_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "this fix can no longer be undone");
  EXPECT_TRUE(pc->calls().empty());

  EXPECT_EQ(compact(undo_job(journal_, *pc, inside, clock_)), "null");
  EXPECT_TRUE(proxy_on(*pc));
  EXPECT_EQ(load(inside).status, EntryStatus::undone);
  EXPECT_EQ(undone_flags(inside), (std::vector<bool>{true}));
}

TEST_F(FixesTest, UndoRefusesWhatIsNotAppliedOrUnknown) {
  auto pc = fresh_pc_for_fixes();
  struct Case {
    std::int64_t id;
    std::string error;
  };
  // A failed fix whose roll-back put everything back, as the apply job leaves it.
  const auto failed = add_entry(kNow, EntryStatus::failed, {kProxyStep});
  sql("UPDATE steps SET undone = 1 WHERE entry_id = " + std::to_string(failed) + ";");
  const std::vector<Case> cases{
      {failed, "this fix can no longer be undone"},
      {add_entry(kNow, EntryStatus::undone, {kProxyStep}), "this fix can no longer be undone"},
      {add_entry(kNow, EntryStatus::applying, {kProxyStep}), "this fix can no longer be undone"},
      {99, "journal entry 99 not found"},
  };
  for (const auto& c : cases) {
    auto result = undo_job(journal_, *pc, c.id, clock_);
    ASSERT_FALSE(result) << c.id;
    EXPECT_EQ(result.error(), c.error) << c.id;
  }
  EXPECT_TRUE(pc->calls().empty());
  auto items = history();
  EXPECT_EQ(items[0]["status"], "applying");
  EXPECT_EQ(items[0]["can_undo"], false);

  const auto applied = add_entry(kNow, EntryStatus::applied, {kProxyStep});
  EXPECT_TRUE(undo_job(journal_, *pc, applied, clock_));
  auto again = undo_job(journal_, *pc, applied, clock_);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "this fix can no longer be undone");
}

TEST_F(FixesTest, FailedUndoKeepsTheEntryAppliedAndTheNextUndoContinues) {
  auto pc = sample_pc_with([](Json& d) { d["network"]["proxy_enabled"] = false; });
  const auto id =
      add_entry(kNow, EntryStatus::applied,
                {kProxyStep, {"network.enable_adapters", R"({"enabled":["Ethernet"]})"}});
  pc->fail_when(Op::set_proxy_enabled, "true", PlatformError::needs_admin());

  auto failed = undo_job(journal_, *pc, id, clock_);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "needs administrator rights");
  EXPECT_EQ(load(id).status, EntryStatus::applied);
  EXPECT_EQ(undone_flags(id), (std::vector<bool>{false, true}));
  EXPECT_EQ(history()[0]["can_undo"], true);

  pc->clear_scripts();
  pc->clear_calls();
  EXPECT_TRUE(undo_job(journal_, *pc, id, clock_));
  EXPECT_EQ(call_texts(pc->calls()), (std::vector<std::string>{"set_proxy_enabled true"}));
  EXPECT_EQ(load(id).status, EntryStatus::undone);
}

TEST_F(FixesTest, HistoryListsTheFiftyNewest) {
  for (int i = 0; i < 51; ++i) add_entry(kNow - i, EntryStatus::applied, {kProxyStep});
  auto items = history();
  ASSERT_EQ(items.size(), 50u);
  EXPECT_EQ(items.front()["id"], 51);
  EXPECT_EQ(items.back()["id"], 2);
}

// The app's clock: whole Unix seconds, and 0 for a clock set before 1970.
TEST(Clock, AMomentBefore1970Gives0) {
  using std::chrono::system_clock;
  const system_clock::time_point epoch{};
  EXPECT_EQ(unix_seconds(epoch - std::chrono::hours(24 * 365)), 0);
  EXPECT_EQ(unix_seconds(epoch - std::chrono::milliseconds(1)), 0);
  EXPECT_EQ(unix_seconds(epoch), 0);
  EXPECT_EQ(unix_seconds(epoch + std::chrono::milliseconds(1999)), 1);
  EXPECT_EQ(unix_seconds(system_clock::from_time_t(1750000000)), 1750000000);
}

TEST(FixCommands, WithoutJournalEveryCommandRefuses) {
  auto pc = ScriptedPc::sample();
  const Clock clock = [] { return kNow; };
  const std::shared_ptr<GuardedJournal> none;
  for (const auto& result :
       {apply_job(none, *pc, {}, clock), undo_job(none, *pc, 1, clock), history_job(none, clock)}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "journal unavailable");
  }
}

}  // namespace
}  // namespace tovrin::shell
