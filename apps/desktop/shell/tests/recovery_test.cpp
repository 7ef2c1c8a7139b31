// Start-up recovery on a journal in a temporary folder, with failures injected on the PC.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "fixes.hpp"
#include "support.hpp"
#include "tovrin/testing/earlier_journal.hpp"
#include "tovrin/testing/journal_steps.hpp"

namespace tovrin::shell {
namespace {

using actions::EntryStatus;
using core::PlatformError;
using namespace testing;

constexpr std::int64_t kCreated = 1'750'000'000;

std::string reenable(const std::string& name) {
  return R"({"reenable":["HKCU:Run:)" + name + R"("]})";
}
std::string switch_on(const std::string& name) {
  return "set_startup_enabled HKCU:Run:" + name + " true";
}

class Recovery : public ::testing::Test {
 protected:
  // A fresh journal in a fresh folder, and a fresh PC.
  void SetUp() override {
    journal_.reset();
    folder_.reset();
    folder_.emplace();
    auto opened = actions::open_journal(folder_->path());
    ASSERT_TRUE(opened) << opened.error().display();
    journal_.emplace(std::move(*opened));
    // As the interrupted fixes left it: these entries switched off.
    pc_ = sample_pc_with([](Json& d) {
      for (auto& entry : d["startup_entries"]) {
        const std::string name = entry["name"];
        if (name == "Spotify" || name == "Steam" || name == "Discord") entry["enabled"] = false;
      }
    });
  }

  // An entry left "applying", with steps of (action id, rollback text).
  std::int64_t interrupted(const std::vector<std::pair<std::string, std::string>>& steps) {
    auto id = actions::insert_entry(*journal_, kCreated, "recipe.disable_startup_items");
    EXPECT_TRUE(id) << id.error().display();
    for (const auto& [action, rollback] : steps) {
      auto done = test_support::insert_step(*journal_, *id, action, rollback);
      EXPECT_TRUE(done) << done.error().display();
    }
    return *id;
  }

  actions::JournalEntry load(std::int64_t id) {
    auto entry = actions::journal_load(*journal_, id);
    if (!entry) ADD_FAILURE() << entry.error().display();
    return entry.value_or(actions::JournalEntry{});
  }
  std::vector<bool> undone(std::int64_t id) {
    std::vector<bool> out;
    for (const auto& step : load(id).steps) out.push_back(step.undone);
    return out;
  }
  bool enabled(const std::string& name) {
    const auto entries = pc_->startup_entries();
    for (const auto& entry : entries.value()) {
      if (entry.name == name) return entry.enabled;
    }
    ADD_FAILURE() << "no startup entry " << name;
    return false;
  }
  void recover() {
    pc_->clear_calls();
    recover_interrupted_fixes(*journal_, *pc_);
  }

  std::optional<TempFolder> folder_;
  std::optional<actions::Journal> journal_;
  std::shared_ptr<ScriptedPc> pc_;
};

// Newest first, as changes stacked on one setting must be undone.
TEST_F(Recovery, RollsBackEveryInterruptedFixNewestFirst) {
  const auto older = interrupted({{"startup.disable", reenable("Spotify")}});
  const auto newer = interrupted({{"startup.disable", reenable("Steam")}});
  const auto bare = interrupted({});  // interrupted before its first step
  recover();

  EXPECT_EQ(call_texts(pc_->calls()),
            (std::vector<std::string>{switch_on("Steam"), switch_on("Spotify")}));
  for (auto id : {older, newer, bare}) EXPECT_EQ(load(id).status, EntryStatus::failed) << id;
  EXPECT_EQ(undone(older), std::vector<bool>{true});
  EXPECT_EQ(undone(newer), std::vector<bool>{true});
  EXPECT_TRUE(enabled("Spotify"));
  EXPECT_TRUE(enabled("Steam"));
}

TEST_F(Recovery, LeavesFinishedEntriesAlone) {
  const auto applied = interrupted({{"startup.disable", reenable("Spotify")}});
  ASSERT_TRUE(actions::set_entry_status(*journal_, applied, EntryStatus::applied));
  recover();
  EXPECT_TRUE(pc_->calls().empty());
  EXPECT_EQ(load(applied).status, EntryStatus::applied);
  EXPECT_FALSE(enabled("Spotify"));
}

// An entry that cannot be rolled back now must not keep newer interrupted fixes on the PC.
TEST_F(Recovery, AnEntryThatCannotBeRolledBackStaysApplyingAndTheNextIsStillRolledBack) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> stuck_steps;
    bool inject_failure;
  };
  const Case cases[] = {
      {"its undo fails", {{"startup.disable", reenable("Steam")}}, true},
      {"its action is unknown", {{"no.such_action", "{}"}}, false},
      {"its rollback cannot be read", {{"startup.disable", "not json"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.inject_failure) {
      pc_->fail_when(Op::set_startup_enabled, "HKCU:Run:Steam true", PlatformError::needs_admin());
    }
    const auto stuck = interrupted(c.stuck_steps);
    const auto next = interrupted({{"startup.disable", reenable("Spotify")}});
    recover();

    EXPECT_EQ(load(next).status, EntryStatus::failed);
    EXPECT_TRUE(enabled("Spotify"));
    auto entry = actions::journal_load(*journal_, stuck);
    if (entry) {
      EXPECT_EQ(entry->status, EntryStatus::applying);
      EXPECT_FALSE(entry->steps.at(0).undone);
    }
    pc_->clear_scripts();
  }
}

TEST_F(Recovery, APartialRollBackResumesAtTheNextStartWithoutRepeatingAStep) {
  const auto id = interrupted({{"startup.disable", reenable("Spotify")},
                               {"startup.disable", reenable("Steam")},
                               {"startup.disable", reenable("Discord")}});
  pc_->fail_when(Op::set_startup_enabled, "HKCU:Run:Steam true", PlatformError::needs_admin());
  recover();
  EXPECT_EQ(load(id).status, EntryStatus::applying);
  EXPECT_EQ(undone(id), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(enabled("Discord"));
  EXPECT_FALSE(enabled("Spotify"));

  // The cause is gone by the next start.
  pc_->clear_scripts();
  recover();
  EXPECT_EQ(call_texts(pc_->calls()),
            (std::vector<std::string>{switch_on("Steam"), switch_on("Spotify")}));
  EXPECT_EQ(load(id).status, EntryStatus::failed);
  EXPECT_EQ(undone(id), (std::vector<bool>{true, true, true}));
}

// Failed fixes whose own roll-back could not put everything back are rolled back again, newest
// first, and stay failed; what cannot be undone (a flushed cache) is not tried.
TEST_F(Recovery, WhatFailedFixesLeftIsRolledBackAgainAtTheNextStart) {
  const auto older = interrupted({{"startup.disable", reenable("Spotify")}});
  const auto irreversible = interrupted({{"network.flush_dns", "{}"}});
  const auto newer = interrupted({{"startup.disable", reenable("Steam")}});
  for (auto id : {older, irreversible, newer}) {
    ASSERT_TRUE(actions::set_entry_status(*journal_, id, EntryStatus::failed));
  }
  // The first start cannot reach the PC for one of them: that one stays to be tried again.
  pc_->fail_when(Op::set_startup_enabled, "HKCU:Run:Spotify true", PlatformError::needs_admin());
  recover();
  EXPECT_EQ(call_texts(pc_->calls()),
            (std::vector<std::string>{switch_on("Steam"), switch_on("Spotify")}));
  EXPECT_EQ(undone(newer), std::vector<bool>{true});
  EXPECT_EQ(undone(older), std::vector<bool>{false});

  pc_->clear_scripts();
  recover();
  EXPECT_EQ(call_texts(pc_->calls()), std::vector<std::string>{switch_on("Spotify")});
  for (auto id : {older, irreversible, newer}) EXPECT_EQ(load(id).status, EntryStatus::failed);
  EXPECT_EQ(undone(older), std::vector<bool>{true});
  EXPECT_EQ(undone(irreversible), std::vector<bool>{false});
  EXPECT_TRUE(enabled("Spotify"));
  EXPECT_TRUE(enabled("Steam"));

  recover();
  EXPECT_TRUE(pc_->calls().empty());
}

TEST_F(Recovery, ARecoveredEntryIsNotRolledBackAgain) {
  const auto id = interrupted({{"startup.disable", reenable("Spotify")}});
  recover();
  recover();
  EXPECT_TRUE(pc_->calls().empty());
  EXPECT_EQ(load(id).status, EntryStatus::failed);
}

// --- Stacked changes ----------------------------------------------------------------------------

// Fixes of two steps, each a reversible change followed by a second one the test can make fail,
// so that the fix's own roll-back runs.
const actions::RecipeCatalog& stacked_catalog() {
  static constexpr actions::RecipeFile kFiles[] = {
      {"startup_fix",
       "id: startup_fix\ntitle_key: t\nrisk: low\nrequires_admin: true\nparams:\n  items:\n"
       "    type: list\n    of: string\n    min: 1\n    max: 20\n    max_len: 300\nsteps:\n"
       "  - action: startup.disable\n    with:\n      items: \"{{params.items}}\"\n"
       "  - action: network.enable_adapters\n"},
      {"dns_fix",
       "id: dns_fix\ntitle_key: t\nrisk: low\nrequires_admin: true\nparams: {}\nsteps:\n"
       "  - action: network.use_public_dns\n  - action: network.enable_adapters\n"},
      {"proxy_fix",
       "id: proxy_fix\ntitle_key: t\nrisk: low\nrequires_admin: true\nparams: {}\nsteps:\n"
       "  - action: network.clear_proxy\n  - action: network.enable_adapters\n"},
      {"adapters_fix",
       "id: adapters_fix\ntitle_key: t\nrisk: low\nrequires_admin: true\nparams: {}\nsteps:\n"
       "  - action: network.enable_adapters\n  - action: network.clear_proxy\n"},
  };
  static const actions::RecipeCatalog catalog = catalog_of(kFiles);
  return catalog;
}

class StackedChanges : public ::testing::Test {
 protected:
  // A fresh journal in a fresh folder.
  void SetUp() override {
    journal_.reset();
    folder_.reset();
    folder_.emplace();
    open();
  }
  void open() {
    auto opened = actions::open_journal(folder_->path());
    ASSERT_TRUE(opened) << opened.error().display();
    journal_ = std::make_shared<GuardedJournal>(std::move(*opened));
  }
  // The app ends and starts again on the same journal file and the same PC.
  void restart(const ScriptedPc& pc) {
    journal_.reset();
    open();
    recover_interrupted_fixes(journal_->journal, pc);
  }
  Json apply(const ScriptedPc& pc, const std::string& recipe, const std::string& params) {
    auto result = apply_fixes_with_catalog(stacked_catalog(), journal_, pc,
                                           {FixRequest{"f", recipe, from_text(params)}}, clock_);
    if (!result) {
      ADD_FAILURE() << result.error();
      return Json();
    }
    return from_text(base::to_compact_text(*result))["outcomes"][0];
  }
  Json history() { return answer(history_job(journal_, clock_)); }
  void sql(const std::string& text) { journal_sql(folder_->path(), text); }

  std::optional<TempFolder> folder_;
  std::shared_ptr<GuardedJournal> journal_;
  Clock clock_ = [] { return kCreated; };
};

// A fix fails and leaves its change on the PC (no answer came back, or its own roll-back failed);
// the same fix is then asked for again. It first puts the leftover back: when that works it runs
// on the PC as it was before both; when the PC refuses, or the journal cannot record it, it does
// not run and says which earlier fix is in the way. Through the shell's jobs, with or without a
// start in between, history tells what is on the PC, and undoing newest first brings back the PC
// as it was before both.
TEST_F(StackedChanges, ANewFixFirstPutsBackWhatAnEarlierOneLeft) {
  const auto unknown =
      PlatformError::os("the helper service did not answer in time").with_unknown_outcome();
  using Script = std::function<void(ScriptedPc&)>;
  struct Setting {
    const char* what;
    const char* recipe;
    const char* params;
    Script lose_reply;      // the first fix's change is made, its answer lost; none: never asked
    Script fail_roll_back;  // the first fix fails after its change and cannot put it back
    Script refuse_put_back;
    // How the PC changes between the two fixes (an adapter goes down), on the PC's description.
    std::function<void(Json&)> meanwhile;
  };
  const auto startup_id = std::string("HKLM:Run:Adobe Acrobat Update");
  const Setting settings[] = {
      {"startup entry", "startup_fix", R"({"items":["HKLM:Run:Adobe Acrobat Update"]})",
       [&](ScriptedPc& pc) { pc.lose_reply_next(Op::set_startup_enabled, unknown); },
       [&](ScriptedPc& pc) {
         pc.fail_next(Op::enable_adapters, PlatformError::needs_admin());
         pc.fail_when(Op::set_startup_enabled, startup_id + " true", PlatformError::needs_admin());
       },
       [&](ScriptedPc& pc) {
         pc.fail_when(Op::set_startup_enabled, startup_id + " true", PlatformError::needs_admin());
       },
       [](Json&) {}},
      {"DNS of two adapters, one down since", "dns_fix", "{}",
       [&](ScriptedPc& pc) { pc.lose_reply_next(Op::use_public_dns, unknown); },
       [](ScriptedPc& pc) {
         pc.fail_next(Op::enable_adapters, PlatformError::needs_admin());
         pc.fail_always(Op::restore_dns, PlatformError::needs_admin());
       },
       [](ScriptedPc& pc) { pc.fail_always(Op::restore_dns, PlatformError::needs_admin()); },
       [](Json& d) { d["network"]["adapters"][1]["up"] = false; }},
      // The proxy is the user's own setting, changed without the helper service: no answer can
      // be lost.
      {"proxy", "proxy_fix", "{}", nullptr,
       [](ScriptedPc& pc) {
         pc.fail_next(Op::enable_adapters, PlatformError::needs_admin());
         pc.fail_when(Op::set_proxy_enabled, "true", PlatformError::os("access denied"));
       },
       [](ScriptedPc& pc) {
         pc.fail_when(Op::set_proxy_enabled, "true", PlatformError::os("access denied"));
       },
       [](Json&) {}},
      {"adapters", "adapters_fix", "{}",
       [&](ScriptedPc& pc) { pc.lose_reply_next(Op::enable_adapters, unknown); },
       [](ScriptedPc& pc) {
         pc.fail_next(Op::set_proxy_enabled, PlatformError::os("access denied"));
         pc.fail_always(Op::disable_adapters, PlatformError::needs_admin());
       },
       [](ScriptedPc& pc) { pc.fail_always(Op::disable_adapters, PlatformError::needs_admin()); },
       [](Json&) {}},
  };
  enum class PutBack { works, refused, disk_full };
  const auto fill_disk = [&] {
    for (const char* table : {"entries", "steps"}) {
      for (const char* write : {"INSERT", "UPDATE"}) {
        sql(
            fmt::format("CREATE TRIGGER full_{0}_{1} BEFORE {0} ON {1} BEGIN "
                        "SELECT RAISE(ABORT, 'database or disk is full'); END;",
                        write, table));
      }
    }
  };
  const auto free_disk = [&] {
    for (const char* table : {"entries", "steps"}) {
      for (const char* write : {"INSERT", "UPDATE"}) {
        sql(fmt::format("DROP TRIGGER full_{}_{};", write, table));
      }
    }
  };

  for (const auto& setting : settings) {
    for (const bool lost_reply : {true, false}) {
      const Script& leave = lost_reply ? setting.lose_reply : setting.fail_roll_back;
      if (!leave) continue;
      for (const auto put_back : {PutBack::works, PutBack::refused, PutBack::disk_full}) {
        for (const bool with_restart : {false, true}) {
          SCOPED_TRACE(fmt::format("{}, {}, put back first: {}{}", setting.what,
                                   lost_reply ? "no answer" : "roll-back failed",
                                   put_back == PutBack::works     ? "works"
                                   : put_back == PutBack::refused ? "refused"
                                                                  : "disk full",
                                   with_restart ? ", with a start" : ""));
          SetUp();
          auto pc = sample_pc_with([](Json& d) {
            d["network"]["adapters"][1]["up"] = true;        // Ethernet, for the DNS fix
            d["network"]["adapters"][1]["disabled"] = true;  // and for the adapters fix
          });
          if (std::string_view(setting.recipe) == "dns_fix") {
            pc = sample_pc_with([](Json& d) { d["network"]["adapters"][1]["up"] = true; });
          }
          Json before_json = from_text(pc->describe());

          leave(*pc);
          const auto first = apply(*pc, setting.recipe, setting.params);
          ASSERT_EQ(first["ok"], false);
          ASSERT_EQ(first["entry_id"], 1) << first.dump();  // it left something
          ASSERT_EQ(first["result_unknown"], lost_reply);
          pc->clear_scripts();
          // The PC goes on: what the first fix left stays, and the world changes around it.
          Json left_json = from_text(pc->describe());
          setting.meanwhile(left_json);
          setting.meanwhile(before_json);
          pc = pc_from(base::to_compact_text(left_json));
          const auto left = pc->describe();
          const auto before = pc_from(base::to_compact_text(before_json))->describe();
          ASSERT_NE(left, before);

          if (put_back == PutBack::refused) setting.refuse_put_back(*pc);
          if (put_back == PutBack::disk_full) fill_disk();
          const auto second = apply(*pc, setting.recipe, setting.params);
          if (put_back == PutBack::disk_full) {
            // Nor does an undo of the earlier fix answer that it is done while it cannot record.
            const auto undo = undo_job(journal_, *pc, 1, clock_);
            EXPECT_FALSE(undo) << "an undo the journal could not record answered success";
            free_disk();
          }
          pc->clear_scripts();

          if (put_back == PutBack::works) {
            ASSERT_EQ(second["ok"], true) << second.dump();
            EXPECT_EQ(second["entry_id"], 2);
            EXPECT_EQ(second["undoable"], true);
            const auto fixed = pc->describe();
            if (with_restart) {
              restart(*pc);
              EXPECT_EQ(pc->describe(), fixed) << "the start changed a setting of the later fix";
            }
            const auto items = history();
            ASSERT_EQ(items.size(), 2u);
            EXPECT_EQ(items[0]["status"], "applied");
            EXPECT_EQ(items[0]["can_undo"], true);
            // The earlier fix holds nothing any more: it was put back, not handed over.
            EXPECT_EQ(items[1]["status"], "failed");
            EXPECT_EQ(items[1]["can_undo"], false);
            EXPECT_EQ(items[1]["result_unknown"], false);
            EXPECT_EQ(compact(undo_job(journal_, *pc, 2, clock_)), "null");
            EXPECT_EQ(pc->describe(), before);
            const auto refused = undo_job(journal_, *pc, 1, clock_);
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error(), "this fix can no longer be undone");
          } else {
            // It did not run, and says which fix is in the way and that its undo can be asked.
            EXPECT_EQ(second["ok"], false) << second.dump();
            EXPECT_EQ(second["entry_id"], nullptr);
            EXPECT_EQ(second["blocked_by"], 1);
            EXPECT_EQ(second["blocked_undoable"], true);
            EXPECT_EQ(second["journal_failed"], put_back == PutBack::disk_full);
            EXPECT_EQ(second["result_unknown"], false);
            // Refused, the leftover is where it was; with the disk full, it went back on the PC
            // and only its record is behind, which an undo or a start brings up to date.
            EXPECT_EQ(pc->describe(), put_back == PutBack::refused ? left : before);
            const auto items = history();
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0]["status"], "failed");
            EXPECT_EQ(items[0]["can_undo"], true);
            if (with_restart) {
              restart(*pc);
            } else {
              EXPECT_EQ(compact(undo_job(journal_, *pc, 1, clock_)), "null");
            }
            EXPECT_EQ(pc->describe(), before);
            EXPECT_EQ(history()[0]["can_undo"], false);
            const auto again = apply(*pc, setting.recipe, setting.params);
            ASSERT_EQ(again["ok"], true) << again.dump();
            EXPECT_EQ(
                compact(undo_job(journal_, *pc, again["entry_id"].get<std::int64_t>(), clock_)),
                "null");
            EXPECT_EQ(pc->describe(), before);
          }
          restart(*pc);
          EXPECT_EQ(pc->describe(), before);
        }
      }
    }
  }
}

// The earlier version's rows cut short mid-apply, in a journal of this version and in one of the
// version whose marker only the program kept: the next start finds them and puts them back like
// this version's own.
TEST_F(StackedChanges, AnEarlierVersionsFixCutShortIsFoundAndPutBack) {
  auto pc = sample_pc_with([](Json&) {});
  const auto before = pc->describe();
  for (const bool marker_without_triggers : {false, true}) {
    SCOPED_TRACE(marker_without_triggers ? "schema 2" : "this schema");
    journal_.reset();
    if (marker_without_triggers) {
      sql(test_support::kBackToSchema2);
    }
    {
      test_support::EarlierVersionJournal earlier(folder_->path());
      const auto id = earlier.insert_entry(kCreated, "recipe.clear_proxy");
      earlier.insert_pending_step(id, "network.clear_proxy", R"({"was_enabled":true})");
    }
    ASSERT_TRUE(pc->set_proxy_enabled(false));
    open();
    restart(*pc);
    EXPECT_EQ(pc->describe(), before);
    const auto items = history();
    EXPECT_EQ(items[0]["status"], "failed");
    EXPECT_EQ(items[0]["can_undo"], false);
  }
}

// Journals two earlier versions left with a later fix stacked on what an earlier fix of the same
// kind left: a change made whose answer was lost (or, for the proxy and a startup entry, which the
// app changes itself, a roll-back that failed), then the same fix applied, which found that change
// already as it wanted and names only what it changed itself. The marked version was also stopped
// between the later fix's "applied" and its hand-over, and, as a control, got to hand it over. This
// version's start keeps the later fix on the PC; History tells the earlier fix as holding changes,
// undoable; and undoing newest first gives back the PC from before.
TEST_F(StackedChanges, AnEarlierVersionsLaterFixKeepsWhatItFoundAlreadySet) {
  using test_support::EarlierVersion;
  static constexpr const char* kBothAutomatic =
      R"({"previous":[{"adapter":"Wi-Fi","servers":[]},{"adapter":"Ethernet","servers":[]}]})";
  struct Setting {
    const char* what;
    const char* action;
    bool lost_reply;  // else: the earlier fix failed and could not put its change back
    // Makes the earlier fix's change on the PC; its document.
    std::function<std::string(ScriptedPc&)> change;
    const char* later;       // the later fix's document: it found the change already made
    const char* taken_over;  // the later fix's document once the earlier fix was handed over
  };
  const Setting settings[] = {
      {"DNS of two adapters", "network.use_public_dns", true,
       [](ScriptedPc& pc) {
         // Both took their servers automatically.
         EXPECT_EQ(pc.use_public_dns().value(),
                   (std::vector<core::DnsSetting>{{"Wi-Fi", {}}, {"Ethernet", {}}}));
         return std::string(kBothAutomatic);
       },
       R"({"previous":[]})", kBothAutomatic},
      {"adapters", "network.enable_adapters", true,
       [](ScriptedPc& pc) {
         EXPECT_EQ(pc.enable_adapters().value(), std::vector<std::string>{"Ethernet"});
         return std::string(R"({"enabled":["Ethernet"]})");
       },
       R"({"enabled":[]})", R"({"enabled":["Ethernet"]})"},
      {"proxy", "network.clear_proxy", false,
       [](ScriptedPc& pc) {
         EXPECT_TRUE(pc.set_proxy_enabled(false));
         return std::string(R"({"was_enabled":true})");
       },
       R"({"was_enabled":false})", R"({"was_enabled":true})"},
      {"startup entry", "startup.disable", false,
       [](ScriptedPc& pc) {
         EXPECT_TRUE(pc.set_startup_enabled("HKCU:Run:Steam", false));
         return std::string(R"({"reenable":["HKCU:Run:Steam"]})");
       },
       R"({"reenable":[]})", R"({"reenable":["HKCU:Run:Steam"]})"},
  };
  enum class Left { unmarked, marked_stopped_before_hand_over, marked_handed_over };
  for (const auto& setting : settings) {
    for (const auto left :
         {Left::unmarked, Left::marked_stopped_before_hand_over, Left::marked_handed_over}) {
      SCOPED_TRACE(fmt::format("{}, {}", setting.what,
                               left == Left::unmarked ? "unmarked version"
                               : left == Left::marked_stopped_before_hand_over
                                   ? "marked version stopped before its hand-over"
                                   : "marked version, handed over"));
      SetUp();
      auto pc = sample_pc_with([](Json& d) {
        d["network"]["adapters"][1]["up"] = true;
        d["network"]["adapters"][1]["disabled"] = true;
      });
      if (std::string_view(setting.action) == "network.use_public_dns") {
        pc = sample_pc_with([](Json& d) { d["network"]["adapters"][1]["up"] = true; });
      }
      const auto before = pc->describe();
      journal_.reset();
      {
        test_support::EarlierVersionJournal earlier(folder_->path(), left == Left::unmarked
                                                                         ? EarlierVersion::unmarked
                                                                         : EarlierVersion::marked);
        const auto first = earlier.insert_entry(kCreated, "recipe.t");
        const auto document = setting.change(*pc);
        const auto idx = earlier.insert_pending_step(first, setting.action, document);
        if (!setting.lost_reply) earlier.complete_step(first, idx, document, false);
        earlier.set_entry_status(first, "failed");
        const auto second =
            earlier.record_fix(kCreated + 60, "recipe.t", setting.action, setting.later, "applied");
        if (left == Left::marked_handed_over) {
          earlier.hand_over(second, 0, setting.taken_over, first, idx);
        }
      }
      const auto stacked = pc->describe();
      ASSERT_NE(stacked, before);
      open();
      restart(*pc);
      EXPECT_EQ(pc->describe(), stacked) << "the start undid the later fix";
      auto items = history();
      ASSERT_EQ(items.size(), 2u);
      EXPECT_EQ(items[0]["status"], "applied");
      EXPECT_EQ(items[0]["can_undo"], true);
      EXPECT_EQ(items[1]["status"], "failed");
      const bool holds = left != Left::marked_handed_over;
      EXPECT_EQ(items[1]["can_undo"], holds);
      EXPECT_EQ(items[1]["result_unknown"], holds && setting.lost_reply);
      restart(*pc);
      EXPECT_EQ(pc->describe(), stacked);

      EXPECT_EQ(compact(undo_job(journal_, *pc, 2, clock_)), "null");
      EXPECT_EQ(pc->describe(), before);
      items = history();
      EXPECT_EQ(items[0]["status"], "undone");
      EXPECT_EQ(items[1]["can_undo"], false);
      restart(*pc);
      EXPECT_EQ(pc->describe(), before);
    }
  }
}

// A fix left "applying" by a crash whose roll-back failed at the start after it: a later fix of
// the same setting puts it back first, and it is no longer applying.
TEST_F(StackedChanges, AnInterruptedFixIsPutBackBeforeALaterOne) {
  auto pc = sample_pc_with([](Json&) {});
  const auto before = pc->describe();
  // Interrupted right after its change: written ahead, changed, never completed.
  auto id = actions::insert_entry(journal_->journal, kCreated, "recipe.clear_proxy");
  ASSERT_TRUE(id);
  ASSERT_TRUE(actions::insert_pending_step(journal_->journal, *id, "network.clear_proxy",
                                           R"({"was_enabled":true})"));
  ASSERT_TRUE(pc->set_proxy_enabled(false));
  // Its start cannot put the proxy back.
  pc->fail_when(Op::set_proxy_enabled, "true", PlatformError::os("access denied"));
  restart(*pc);
  pc->clear_scripts();
  EXPECT_EQ(actions::journal_load(journal_->journal, *id)->status, EntryStatus::applying);

  const auto later = apply(*pc, "proxy_fix", "{}");
  ASSERT_EQ(later["ok"], true);
  const auto fixed = pc->describe();
  restart(*pc);
  EXPECT_EQ(pc->describe(), fixed);
  EXPECT_EQ(actions::journal_load(journal_->journal, *id)->status, EntryStatus::failed);
  EXPECT_EQ(compact(undo_job(journal_, *pc, later["entry_id"].get<std::int64_t>(), clock_)),
            "null");
  EXPECT_EQ(pc->describe(), before);
}

}  // namespace
}  // namespace tovrin::shell
