// Start-up recovery on a journal in a temporary folder, with failures injected on the PC.

#include <gtest/gtest.h>

#include "support.hpp"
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

TEST_F(Recovery, RollsBackEveryInterruptedFixOldestFirst) {
  const auto older = interrupted({{"startup.disable", reenable("Spotify")}});
  const auto newer = interrupted({{"startup.disable", reenable("Steam")}});
  const auto bare = interrupted({});  // interrupted before its first step
  recover();

  EXPECT_EQ(call_texts(pc_->calls()),
            (std::vector<std::string>{switch_on("Spotify"), switch_on("Steam")}));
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

}  // namespace
}  // namespace tovrin::shell
