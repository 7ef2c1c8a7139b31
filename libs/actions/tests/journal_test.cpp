#include "tovrin/actions/journal.hpp"
#include "tovrin/actions/leftovers.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <random>

#include "tovrin/testing/earlier_journal.hpp"
#include "tovrin/testing/journal_steps.hpp"
#include "tovrin/testing/simulated_pc.hpp"
#include "tovrin/testing/sqlite_write_watch.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::actions {
namespace {

namespace fs = std::filesystem;
using base::Json;
using core::PlatformError;
using test_support::insert_step;
using test_support::Op;
using test_support::ScriptedPc;

// A fresh folder under the system's temp folder, removed afterwards. Its name holds letters
// outside ASCII, so a path handed to SQLite in the wrong encoding would land elsewhere.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ =
        fs::temp_directory_path() /
        fs::path(u8"tovrin-журнал-" + std::u8string(u8"✓") +
                 std::u8string(reinterpret_cast<const char8_t*>(std::to_string(random()).c_str())));
    folder_ = root_ / "Roaming" / "com.tovrin.app";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  Journal open() {
    auto journal = open_journal(folder_);
    if (!journal) {
      ADD_FAILURE() << journal.error().display();
      std::abort();
    }
    return std::move(*journal);
  }

  // Runs SQL on a second connection of our own, as someone editing the file would.
  std::string raw_sql(const std::string& sql) {
    sqlite3* db = nullptr;
    const auto name = (folder_ / "journal.db").u8string();
    EXPECT_EQ(sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db), SQLITE_OK);
    std::string out;
    char* error = nullptr;
    auto collect = [](void* text, int columns, char** values, char**) {
      auto& s = *static_cast<std::string*>(text);
      for (int i = 0; i < columns; ++i) s += std::string(values[i] ? values[i] : "NULL") + "|";
      s += "\n";
      return 0;
    };
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), collect, &out, &error), SQLITE_OK)
        << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
    return out;
  }

  std::int64_t entry(Journal& journal, std::int64_t created_at = 1700000000,
                     std::string_view title = "recipe.flush_dns") {
    auto id = insert_entry(journal, created_at, title);
    EXPECT_TRUE(id) << id.error().display();
    return id.value_or(0);
  }

  fs::path root_;
  fs::path folder_;
};

TEST_F(JournalTest, OpenCreatesTheFolderAndReopeningKeepsTheRows) {
  ASSERT_FALSE(fs::exists(root_));
  {
    Journal journal = open();
    EXPECT_TRUE(fs::is_regular_file(folder_ / "journal.db"));
    const auto id = entry(journal, 1700000001, "recipe.clear_proxy");
    ASSERT_TRUE(insert_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})"));
    ASSERT_TRUE(set_entry_status(journal, id, EntryStatus::applied));
  }
  Journal reopened = open();
  auto loaded = journal_load(reopened, 1);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(*loaded, (JournalEntry{1,
                                   1700000001,
                                   "recipe.clear_proxy",
                                   EntryStatus::applied,
                                   {{"network.clear_proxy", Json{{"was_enabled", true}}, false}}}));
  EXPECT_EQ(raw_sql("PRAGMA journal_mode;"), "wal|\n");
  // Ids grow and are never reused.
  EXPECT_EQ(entry(reopened), 2);
}

TEST_F(JournalTest, ForeignKeysAreEnforced) {
  Journal journal = open();
  auto orphan = insert_step(journal, 42, "network.flush_dns", "{}");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error().kind(), JournalError::Kind::Sqlite);
  EXPECT_EQ(orphan.error().display(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(raw_sql("SELECT COUNT(*) FROM steps;"), "0|\n");
}

TEST_F(JournalTest, OpenFailures) {
  // The folder's place is taken by a file.
  fs::create_directories(folder_.parent_path());
  std::ofstream(folder_) << "x";
  auto blocked = open_journal(folder_);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(std::holds_alternative<std::error_code>(blocked.error().cause));

  // journal.db is a folder: the database cannot be opened.
  fs::remove(folder_);
  fs::create_directories(folder_ / "journal.db");
  auto not_a_file = open_journal(folder_);
  ASSERT_FALSE(not_a_file);
  ASSERT_TRUE(std::holds_alternative<JournalError>(not_a_file.error().cause));
  EXPECT_EQ(std::get<JournalError>(not_a_file.error().cause).kind(), JournalError::Kind::Sqlite);
  EXPECT_FALSE(not_a_file.error().display().empty());

  // journal.db holds something else: refused with the database's own text, and left as it was.
  fs::remove(folder_ / "journal.db");
  const std::string garbage(4096, 'x');
  std::ofstream(folder_ / "journal.db", std::ios::binary) << garbage;
  auto not_a_database = open_journal(folder_);
  ASSERT_FALSE(not_a_database);
  ASSERT_TRUE(std::holds_alternative<JournalError>(not_a_database.error().cause));
  EXPECT_EQ(not_a_database.error().display(), "file is not a database");
  std::ifstream kept(folder_ / "journal.db", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
}

TEST_F(JournalTest, HistoryGivesTheFiftyNewestNewestFirst) {
  Journal journal = open();
  auto empty = journal_history(journal);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  for (int i = 1; i <= 60; ++i) entry(journal, 1700000000 + i, "recipe.r" + std::to_string(i));
  auto history = journal_history(journal);
  ASSERT_TRUE(history) << history.error().display();
  ASSERT_EQ(history->size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    const auto id = static_cast<std::int64_t>(60 - i);
    EXPECT_EQ((*history)[i].id, id);
    EXPECT_EQ((*history)[i].created_at, 1700000000 + id);
    EXPECT_EQ((*history)[i].title_key, "recipe.r" + std::to_string(id));
    EXPECT_EQ((*history)[i].status, EntryStatus::applying);
  }
}

TEST_F(JournalTest, StepsAreNumberedPerEntryAndStatusesWritten) {
  Journal journal = open();
  const auto a = entry(journal);
  const auto b = entry(journal);
  ASSERT_TRUE(insert_step(journal, a, "startup.disable", R"({"reenable":["HKCU:Run:X"]})"));
  ASSERT_TRUE(insert_step(journal, a, "disk.clean", R"({"freed_bytes":5})"));
  ASSERT_TRUE(insert_step(journal, b, "network.flush_dns", "{}"));
  EXPECT_EQ(raw_sql("SELECT entry_id, idx, action_id, undone FROM steps ORDER BY entry_id, idx;"),
            "1|0|startup.disable|0|\n1|1|disk.clean|0|\n2|0|network.flush_dns|0|\n");

  ASSERT_TRUE(set_entry_status(journal, b, EntryStatus::failed));
  ASSERT_TRUE(set_entry_status(journal, 99, EntryStatus::undone));  // absent: no error, no change
  EXPECT_EQ(raw_sql("SELECT id, status FROM entries ORDER BY id;"), "1|applying|\n2|failed|\n");

  auto applying = entry_ids_with_status(journal, EntryStatus::applying);
  ASSERT_TRUE(applying);
  EXPECT_EQ(*applying, (std::vector<std::int64_t>{a}));
  const auto c = entry(journal);
  applying = entry_ids_with_status(journal, EntryStatus::applying);
  EXPECT_EQ(*applying, (std::vector<std::int64_t>{a, c}));

  auto missing = journal_load(journal, 99);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "journal entry 99 not found");
}

TEST_F(JournalTest, CorruptRowsFailTheLoadAndTheHistory) {
  struct Case {
    std::string name;
    std::string sql;    // run after entry 1 with one step was recorded
    std::string error;  // empty: the load succeeds
  } cases[] = {
      {"unknown status", "UPDATE entries SET status = 'done'",
       "journal data is corrupt: status done"},
      {"status in capitals", "UPDATE entries SET status = 'Applied'",
       "journal data is corrupt: status Applied"},
      {"rollback not JSON", "UPDATE steps SET rollback = 'not json'", "journal data is corrupt: "},
      {"trailing text", "UPDATE steps SET rollback = '{}x'", "journal data is corrupt: "},
      {"two values", "UPDATE steps SET rollback = '{} {}'", "journal data is corrupt: "},
      {"trailing white space", "UPDATE steps SET rollback = '{}' || char(32, 10, 13, 9)", ""},
      {"created_at as text", "UPDATE entries SET created_at = 'soon'", "invalid column type"},
  };
  for (const auto& c : cases) {
    TearDown();
    Journal journal = open();
    const auto id = entry(journal);
    ASSERT_TRUE(insert_step(journal, id, "network.flush_dns", "{}"));
    entry(journal);  // a sound newer entry: history reaches the broken one after it
    raw_sql(c.sql + (c.sql.starts_with("UPDATE entries") ? " WHERE id = 1;" : ";"));

    auto loaded = journal_load(journal, id);
    auto history = journal_history(journal);
    if (c.error.empty()) {
      EXPECT_TRUE(loaded) << c.name << ": " << loaded.error().display();
      EXPECT_TRUE(history) << c.name;
      continue;
    }
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_TRUE(loaded.error().display().starts_with(c.error))
        << c.name << ": " << loaded.error().display();
    ASSERT_FALSE(history) << c.name;
    EXPECT_EQ(history.error(), loaded.error()) << c.name;
  }
}

// A journal.db of the version before write-ahead steps: the open adds the pending column (once,
// in a schema version step), keeps every row, and reads the old rows as complete.
TEST_F(JournalTest, AJournalOfTheEarlierVersionIsUpgradedInPlace) {
  fs::create_directories(folder_);
  raw_sql(R"(
    CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, created_at INTEGER NOT NULL,
                          title_key TEXT NOT NULL, status TEXT NOT NULL);
    CREATE TABLE steps (entry_id INTEGER NOT NULL REFERENCES entries(id), idx INTEGER NOT NULL,
                        action_id TEXT NOT NULL, rollback TEXT NOT NULL,
                        undone INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (entry_id, idx));
    INSERT INTO entries VALUES (1, 1700000000, 'recipe.clear_proxy', 'applied');
    INSERT INTO steps VALUES (1, 0, 'network.clear_proxy', '{"was_enabled":true}', 0);)");
  ASSERT_EQ(raw_sql("PRAGMA user_version;"), "0|\n");
  const JournalEntry old_entry{
      1,
      1700000000,
      "recipe.clear_proxy",
      EntryStatus::applied,
      {{"network.clear_proxy", Json{{"was_enabled", true}}, false, false}}};
  for (int open_count = 0; open_count < 2; ++open_count) {
    Journal journal = open();
    auto loaded = journal_load(journal, 1);
    ASSERT_TRUE(loaded) << loaded.error().display();
    EXPECT_EQ(*loaded, old_entry);
  }
  EXPECT_EQ(raw_sql("PRAGMA user_version;"), "4|\n");
  EXPECT_EQ(raw_sql("SELECT name FROM pragma_table_info('steps') ORDER BY cid;"),
            "entry_id|\nidx|\naction_id|\nrollback|\nundone|\npending|\n");
  EXPECT_EQ(raw_sql("SELECT name FROM pragma_table_info('entries') ORDER BY cid;"),
            "id|\ncreated_at|\ntitle_key|\nstatus|\nunsettled|\nleft_undone|\n");

  // What the earlier version writes (no pending column named) reads as complete.
  raw_sql(
      "INSERT INTO steps (entry_id, idx, action_id, rollback) "
      "VALUES (1, 1, 'network.flush_dns', '{}');");
  Journal journal = open();
  EXPECT_FALSE(journal_load(journal, 1).value().steps.at(1).pending);
  // The mark of leftovers the user undid is kept with the entry.
  EXPECT_FALSE(journal_load(journal, 1).value().left_undone);
  ASSERT_TRUE(mark_left_undone(journal, 1));
  Journal reopened = open();
  EXPECT_TRUE(journal_load(reopened, 1).value().left_undone);
}

// A journal.db of a newer version (user_version above ours, a steps table without the pending
// column, columns of its own): its history lists and its entries load, opening and reading it
// rewrites nothing, and a new fix is still recorded in the columns both versions share.
TEST_F(JournalTest, AJournalOfANewerVersionIsReadAsItIs) {
  fs::create_directories(folder_);
  raw_sql(R"(
    PRAGMA journal_mode=WAL;
    CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, created_at INTEGER NOT NULL,
                          title_key TEXT NOT NULL, status TEXT NOT NULL, note TEXT);
    CREATE TABLE steps (entry_id INTEGER NOT NULL REFERENCES entries(id), idx INTEGER NOT NULL,
                        action_id TEXT NOT NULL, rollback TEXT NOT NULL,
                        undone INTEGER NOT NULL DEFAULT 0, state TEXT,
                        PRIMARY KEY (entry_id, idx));
    CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT);
    INSERT INTO entries VALUES (1, 1700000000, 'recipe.clear_proxy', 'applied', 'kept');
    INSERT INTO steps VALUES (1, 0, 'network.clear_proxy', '{"was_enabled":true}', 0, 'done');
    INSERT INTO entries VALUES (2, 1700000100, 'recipe.use_public_dns', 'failed', NULL);
    INSERT INTO steps VALUES (2, 0, 'network.use_public_dns', '{"previous":[]}', 1, NULL);
    PRAGMA user_version = 7;)");
  const auto file = folder_ / "journal.db";
  const auto contents = [&] {
    return raw_sql("PRAGMA user_version;") +
           raw_sql("SELECT type, name, sql FROM sqlite_master ORDER BY name;") +
           raw_sql("SELECT * FROM entries ORDER BY id;") +
           raw_sql("SELECT * FROM steps ORDER BY entry_id, idx;");
  };
  const auto before = contents();
  const auto bytes_before = test_support::read_file(file);
  {
    Journal journal = open();
    auto history = journal_history(journal);
    ASSERT_TRUE(history) << history.error().display();
    EXPECT_EQ(*history,
              (std::vector<JournalEntry>{
                  {2,
                   1700000100,
                   "recipe.use_public_dns",
                   EntryStatus::failed,
                   {{"network.use_public_dns", Json{{"previous", Json::array()}}, true, false}}},
                  {1,
                   1700000000,
                   "recipe.clear_proxy",
                   EntryStatus::applied,
                   {{"network.clear_proxy", Json{{"was_enabled", true}}, false, false}}}}));
    EXPECT_EQ(entry_ids_with_status(journal, EntryStatus::applying).value(),
              std::vector<std::int64_t>{});
  }
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(test_support::read_file(file), bytes_before);

  Journal journal = open();
  const auto id = entry(journal);
  auto idx = insert_pending_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})");
  ASSERT_TRUE(idx) << idx.error().display();
  ASSERT_TRUE(complete_step(journal, id, *idx, R"({"was_enabled":false})", false));
  EXPECT_EQ(journal_load(journal, id).value().steps,
            (std::vector<JournalStep>{
                {"network.clear_proxy", Json{{"was_enabled", false}}, false, false}}));
  // Its entries have no mark of leftovers the user undid: marking one changes nothing.
  ASSERT_TRUE(mark_left_undone(journal, 2));
  EXPECT_FALSE(journal_load(journal, 2).value().left_undone);
  EXPECT_EQ(raw_sql("PRAGMA user_version;"), "7|\n");
  EXPECT_EQ(raw_sql("SELECT note FROM entries WHERE id = 1;"), "kept|\n");
}

// The entries that may still hold a change (applying, or failed with a step not undone) are
// found through a marker the database keeps itself, whoever wrote the rows: an earlier version
// writes with its own statements, which name no marker, into a journal of its own schema, of
// schema 2 (a marker that only the program kept) and of this one's; this version's start finds
// every such entry, newest first, through the marker's index.
TEST_F(JournalTest, EveryWritersUnfinishedEntriesAreFoundThroughTheMarker) {
  struct Case {
    const char* journal;
    std::function<void()> make;
  } cases[] = {
      {"schema 1", [] {}},
      {"schema 2",
       [&] {
         {
           Journal made = open();
         }
         raw_sql(test_support::kBackToSchema2);
       }},
      {"this schema", [&] { Journal made = open(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.journal);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    c.make();
    {
      test_support::EarlierVersionJournal earlier(folder_);
      earlier.record_fix(1700000000, "recipe.clear_proxy", "network.clear_proxy",
                         R"({"was_enabled":true})", "applied");
      // Failed, its roll-back done.
      const auto rolled_back =
          earlier.record_fix(1700000000, "recipe.clear_proxy", "network.clear_proxy",
                             R"({"was_enabled":true})", "failed");
      earlier.mark_step_undone(rolled_back, 0);
      // Failed with its change left, and cut short mid-apply.
      earlier.record_fix(1700000000, "recipe.clear_proxy", "network.clear_proxy",
                         R"({"was_enabled":true})", "failed");
      const auto cut_short = earlier.insert_entry(1700000000, "recipe.use_public_dns");
      earlier.insert_pending_step(cut_short, "network.use_public_dns", R"({"previous":[]})");
    }
    Journal journal = open();
    EXPECT_EQ(raw_sql("PRAGMA user_version;"), "4|\n");
    EXPECT_EQ(unsettled_entry_ids(journal).value(), (std::vector<std::int64_t>{4, 3}));
    EXPECT_NE(raw_sql("EXPLAIN QUERY PLAN SELECT id FROM entries WHERE unsettled IS NOT NULL "
                      "ORDER BY id DESC;")
                  .find("entries_unsettled"),
              std::string::npos);

    // The marker follows every writer's changes: an entry put back, by either version, or
    // settled by its status, drops it; a failed clean-up, which holds nothing to put back, drops
    // it once looked at.
    {
      test_support::EarlierVersionJournal earlier(folder_);
      earlier.mark_step_undone(3, 0);
      const auto clean = earlier.record_fix(1700000000, "recipe.free_disk_space", "disk.clean",
                                            R"({"freed_bytes":5})", "failed");
      EXPECT_EQ(clean, 5);
    }
    EXPECT_EQ(unsettled_entry_ids(journal).value(), (std::vector<std::int64_t>{5, 4}));
    ASSERT_TRUE(clear_unsettled(journal, 5));
    ASSERT_TRUE(set_entry_status(journal, 4, EntryStatus::failed));
    EXPECT_EQ(unsettled_entry_ids(journal).value(), std::vector<std::int64_t>{4});
    ASSERT_TRUE(mark_step_undone(journal, 4, 0));
    EXPECT_EQ(unsettled_entry_ids(journal).value(), std::vector<std::int64_t>{});
  }
}

// The steps of an action still in force after an entry: not undone, in an entry not undone,
// oldest first; a document that cannot be read is told as such.
TEST_F(JournalTest, StepsInForceAfterAnEntryAreThoseNotUndone) {
  Journal journal = open();
  const auto earlier = entry(journal);
  ASSERT_TRUE(insert_step(journal, earlier, "network.clear_proxy", R"({"was_enabled":true})"));
  const auto undone = entry(journal);
  ASSERT_TRUE(insert_step(journal, undone, "network.clear_proxy", R"({"was_enabled":true})"));
  ASSERT_TRUE(set_entry_status(journal, undone, EntryStatus::undone));
  const auto other = entry(journal);
  ASSERT_TRUE(insert_step(journal, other, "network.flush_dns", "{}"));
  const auto applied = entry(journal);
  ASSERT_TRUE(insert_step(journal, applied, "network.clear_proxy", R"({"was_enabled":false})"));
  ASSERT_TRUE(insert_step(journal, applied, "network.clear_proxy", R"({"was_enabled":true})"));
  ASSERT_TRUE(mark_step_undone(journal, applied, 1));
  const auto unreadable = entry(journal);
  ASSERT_TRUE(insert_step(journal, unreadable, "network.clear_proxy", "{}"));
  raw_sql("UPDATE steps SET rollback = 'not json' WHERE entry_id = " + std::to_string(unreadable) +
          ";");

  auto steps = steps_in_force_after(journal, earlier, "network.clear_proxy");
  ASSERT_TRUE(steps) << steps.error().display();
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_EQ((*steps)[0].entry_id, applied);
  EXPECT_EQ((*steps)[0].idx, 0);
  EXPECT_EQ((*steps)[0].rollback, (Json{{"was_enabled", false}}));
  EXPECT_EQ((*steps)[1].entry_id, unreadable);
  EXPECT_FALSE((*steps)[1].rollback);
  EXPECT_TRUE(steps_in_force_after(journal, unreadable, "network.clear_proxy").value().empty());

  // A step narrowed to what is left of it keeps its place and stays to be undone.
  ASSERT_TRUE(narrow_step(journal, applied, 0, R"({"was_enabled":true})"));
  EXPECT_EQ(journal_load(journal, applied).value().steps.at(0),
            (JournalStep{"network.clear_proxy", Json{{"was_enabled", true}}, false, false}));
}

// A step written ahead reads pending, with its document, until it is completed; completing
// replaces the document, and an apply that failed and put everything back completes it undone.
TEST_F(JournalTest, StepsWrittenAheadAreCompletedInPlace) {
  Journal journal = open();
  const auto id = entry(journal);
  auto first = insert_pending_step(journal, id, "startup.disable", R"({"reenable":["A","B"]})");
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(*first, 0);
  auto step = journal_load(journal, id).value().steps.at(0);
  EXPECT_EQ(step, (JournalStep{"startup.disable", Json{{"reenable", {"A", "B"}}}, false, true}));

  ASSERT_TRUE(complete_step(journal, id, *first, R"({"reenable":["A"]})", false));
  auto second = insert_pending_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, 1);
  ASSERT_TRUE(complete_step(journal, id, *second, R"({"was_enabled":true})", true));
  EXPECT_EQ(journal_load(journal, id).value().steps,
            (std::vector<JournalStep>{
                {"startup.disable", Json{{"reenable", {"A"}}}, false, false},
                {"network.clear_proxy", Json{{"was_enabled", true}}, true, false}}));
  EXPECT_FALSE(insert_pending_step(journal, 42, "network.flush_dns", "{}"));  // no such entry
}

// Where a crash test stops the journal: each change is one statement that writes, and reading
// writes nothing.
TEST_F(JournalTest, EachChangeIsOneWritingStatement) {
  Journal journal = open();
  int writes = 0;
  test_support::SqliteWriteWatch watch([&] { ++writes; });
  const auto id = entry(journal);
  auto idx = insert_pending_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})");
  ASSERT_TRUE(idx);
  ASSERT_TRUE(complete_step(journal, id, *idx, R"({"was_enabled":true})", false));
  ASSERT_TRUE(set_entry_status(journal, id, EntryStatus::applied));
  EXPECT_EQ(writes, 4);
  ASSERT_TRUE(journal_history(journal));
  ASSERT_TRUE(entry_ids_with_status(journal, EntryStatus::applying));
  EXPECT_EQ(writes, 4);
}

TEST(JournalErrorText, DisplayTexts) {
  struct Case {
    JournalError error;
    std::string text;
  } cases[] = {
      {JournalError::sqlite("database is locked"), "database is locked"},
      {JournalError::corrupt("status x"), "journal data is corrupt: status x"},
      {JournalError::entry_not_found(-3), "journal entry -3 not found"},
      {JournalError::no_longer_undoable(), "this fix can no longer be undone"},
      {JournalError::unknown_action("a.b"), "unknown action a.b"},
      {JournalError::action(ActionError::platform(PlatformError::needs_admin())),
       "needs administrator rights"},
      {JournalError::action(ActionError::invalid_params("x")), "invalid params: x"},
      {JournalError::action(ActionError::journal("disk I/O error")), "journal: disk I/O error"},
      {JournalError::action(ActionError::irreversible()), "this change can't be undone"},
  };
  for (const auto& c : cases) EXPECT_EQ(journal_error_message(c.error), c.text);
}

// --- undo_entry_steps, on the simulated PC -----------------------------------------------------

class JournalUndoTest : public JournalTest {
 protected:
  std::shared_ptr<ScriptedPc> pc = ScriptedPc::sample();
  const ActionRegistry registry;

  JournalEntry load(Journal& journal, std::int64_t id) {
    auto loaded = journal_load(journal, id);
    EXPECT_TRUE(loaded) << loaded.error().display();
    return loaded.value_or(JournalEntry{});
  }
  std::vector<bool> undone_flags(Journal& journal, std::int64_t id) {
    std::vector<bool> out;
    for (const auto& step : load(journal, id).steps) out.push_back(step.undone);
    return out;
  }
};

TEST_F(JournalUndoTest, NothingToUndoSucceedsWithoutCalls) {
  Journal journal = open();
  const auto empty = entry(journal);
  const auto done = entry(journal);
  ASSERT_TRUE(insert_step(journal, done, "network.clear_proxy", R"({"was_enabled":true})"));
  raw_sql("UPDATE steps SET undone = 1;");
  pc->clear_calls();
  EXPECT_TRUE(undo_entry_steps(journal, load(journal, empty), registry, *pc));
  EXPECT_TRUE(undo_entry_steps(journal, load(journal, done), registry, *pc));
  EXPECT_TRUE(pc->calls().empty());
}

TEST_F(JournalUndoTest, AFailedUndoResumesAtTheStepThatFailed) {
  Journal journal = open();
  const auto id = entry(journal);
  ASSERT_TRUE(insert_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})"));
  ASSERT_TRUE(insert_step(journal, id, "network.enable_adapters", R"({"enabled":["Ethernet"]})"));
  ASSERT_TRUE(insert_step(journal, id, "network.flush_dns", "{}"));
  // A marked step is skipped whatever its action; this one's undo would fail.
  raw_sql("UPDATE steps SET undone = 1 WHERE idx = 2;");

  pc->fail_next(Op::disable_adapters, PlatformError::os("adapter busy"));
  pc->clear_calls();
  auto first = undo_entry_steps(journal, load(journal, id), registry, *pc);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind(), JournalError::Kind::Action);
  EXPECT_EQ(first.error().display(), "os error: adapter busy");
  EXPECT_TRUE(pc->calls_of(Op::set_proxy_enabled).empty());  // the older step is untouched
  EXPECT_EQ(undone_flags(journal, id), (std::vector<bool>{false, false, true}));

  pc->clear_calls();
  ASSERT_TRUE(undo_entry_steps(journal, load(journal, id), registry, *pc));
  std::vector<Op> ops;
  for (const auto& call : pc->calls()) ops.push_back(call.op);
  EXPECT_EQ(ops, (std::vector<Op>{Op::disable_adapters, Op::set_proxy_enabled}));
  EXPECT_EQ(undone_flags(journal, id), (std::vector<bool>{true, true, true}));
  // Status is the caller's business.
  EXPECT_EQ(load(journal, id).status, EntryStatus::applying);
}

// Rolling back a fix that did not finish passes over what cannot be undone (the files are gone
// for good) instead of stopping there; undoing on request still refuses it.
TEST_F(JournalUndoTest, ARollBackPassesOverStepsThatCannotBeUndone) {
  Journal journal = open();
  const auto id = entry(journal);
  ASSERT_TRUE(insert_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})"));
  ASSERT_TRUE(insert_step(journal, id, "disk.clean", R"({"freed_bytes":5})"));
  auto idx =
      insert_pending_step(journal, id, "network.enable_adapters", R"({"enabled":["Ethernet"]})");
  ASSERT_TRUE(idx);

  auto refused = undo_entry_steps(journal, load(journal, id), registry, *pc);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "this change can't be undone");
  EXPECT_EQ(undone_flags(journal, id), (std::vector<bool>{false, false, true}));

  pc->clear_calls();
  ASSERT_TRUE(undo_leftover(journal, load(journal, id), registry, *pc));
  EXPECT_EQ(pc->calls().size(), 1u);
  EXPECT_EQ(pc->calls_of(Op::set_proxy_enabled).size(), 1u);
  EXPECT_EQ(undone_flags(journal, id), (std::vector<bool>{true, false, true}));
}

TEST_F(JournalUndoTest, AnUnknownActionStopsTheUndo) {
  Journal journal = open();
  const auto id = entry(journal);
  ASSERT_TRUE(insert_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})"));
  ASSERT_TRUE(insert_step(journal, id, "network.retired", "{}"));
  ASSERT_TRUE(insert_step(journal, id, "network.clear_proxy", R"({"was_enabled":false})"));
  auto result = undo_entry_steps(journal, load(journal, id), registry, *pc);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), JournalError::unknown_action("network.retired"));
  EXPECT_EQ(undone_flags(journal, id), (std::vector<bool>{false, false, true}));
}

}  // namespace
}  // namespace tovrin::actions
