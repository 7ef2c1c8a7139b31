// Journal costs on the real file system: recording one fix durably (synchronous FULL), reading
// the history of a journal that has grown to 10,000 entries (goal: under 10 ms), and what a start
// reads when no fix is left to roll back, at 100 and 100,000 entries (goal: the same cost).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tovrin/actions/journal.hpp"
#include "tovrin/actions/leftovers.hpp"
#include "tovrin/simulated/simulated_platform.hpp"
#include "tovrin/testing/journal_steps.hpp"

namespace {

namespace fs = std::filesystem;
using tovrin::test_support::insert_step;
using namespace tovrin::actions;

// A journal in a fresh temp folder, removed when done.
struct TempJournal {
  fs::path folder;
  std::optional<Journal> journal;

  TempJournal() {
    std::random_device random;
    folder = fs::temp_directory_path() / ("tovrin-journal-bench-" + std::to_string(random()));
    auto opened = open_journal(folder);
    if (!opened) {
      std::fprintf(stderr, "open_journal: %s\n", opened.error().display().c_str());
      std::abort();
    }
    journal.emplace(std::move(*opened));
  }
  ~TempJournal() {
    journal.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

template <class T>
T must(std::expected<T, JournalError> result) {
  if (!result) {
    std::fprintf(stderr, "journal: %s\n", result.error().display().c_str());
    std::abort();
  }
  return std::move(*result);
}
void must(std::expected<void, JournalError> result) {
  if (!result) {
    std::fprintf(stderr, "journal: %s\n", result.error().display().c_str());
    std::abort();
  }
}

void record_fix(Journal& journal) {
  const auto id = must(insert_entry(journal, 1700000000, "recipe.disable_startup_items"));
  must(insert_step(journal, id, "startup.disable", R"({"reenable":["HKCU:Run:Spotify"]})"));
  must(insert_step(journal, id, "network.clear_proxy", R"({"was_enabled":true})"));
  must(insert_step(journal, id, "disk.clean", R"({"freed_bytes":812345344})"));
  must(set_entry_status(journal, id, EntryStatus::applied));
}

void BM_RecordOneFix(benchmark::State& state) {
  TempJournal temp;
  for (auto _ : state) record_fix(*temp.journal);
}
BENCHMARK(BM_RecordOneFix)->Unit(benchmark::kMillisecond);

void BM_JournalHistory10000(benchmark::State& state) {
  TempJournal temp;
  Journal& journal = *temp.journal;
  // Filled in one transaction on a second connection: 30,000 durable statements would take
  // minutes and measure nothing of interest here.
  sqlite3* db = nullptr;
  const auto name = (temp.folder / "journal.db").u8string();
  char* error = nullptr;
  if (sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db) != SQLITE_OK ||
      sqlite3_exec(db, R"(
        BEGIN;
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
        INSERT INTO entries (created_at, title_key, status)
          SELECT 1700000000 + i, 'recipe.free_disk_space', 'applied' FROM n;
        INSERT INTO steps (entry_id, idx, action_id, rollback)
          SELECT id, 0, 'disk.clean', '{"freed_bytes":396361728}' FROM entries;
        COMMIT;)",
                   nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "fill: %s\n", error ? error : sqlite3_errmsg(db));
    std::abort();
  }
  sqlite3_close(db);
  for (auto _ : state) {
    auto history = must(journal_history(journal));
    benchmark::DoNotOptimize(history);
    if (history.size() != 50) state.SkipWithError("history is not 50 entries");
  }
}
BENCHMARK(BM_JournalHistory10000)->Unit(benchmark::kMillisecond);

// A journal grown to `entries` fixes, one in a hundred failed and rolled back, as the apply job
// leaves them; filled on a second connection in one transaction.
void fill(const TempJournal& temp, std::int64_t entries) {
  sqlite3* db = nullptr;
  const auto name = (temp.folder / "journal.db").u8string();
  char* error = nullptr;
  const std::string sql = R"(
        BEGIN;
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )" +
                          std::to_string(entries) + R"()
        INSERT INTO entries (created_at, title_key, status)
          SELECT 1700000000 + i, 'recipe.clear_proxy',
                 CASE WHEN i % 100 = 0 THEN 'failed' ELSE 'applied' END FROM n;
        INSERT INTO steps (entry_id, idx, action_id, rollback, undone)
          SELECT id, 0, 'network.clear_proxy', '{"was_enabled":true}', status = 'failed'
          FROM entries;
        COMMIT;)";
  if (sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db) != SQLITE_OK ||
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "fill: %s\n", error ? error : sqlite3_errmsg(db));
    std::abort();
  }
  sqlite3_close(db);
}

// The whole start-up recovery on a journal with nothing left to put back: it finds the entries
// that may hold a change through the database's own marker, so its cost does not grow with the
// journal. The sample PC is never reached.
void BM_RecoveryWithNothingLeft(benchmark::State& state) {
  TempJournal temp;
  fill(temp, state.range(0));
  Journal& journal = *temp.journal;
  const ActionRegistry registry;
  const auto pc = tovrin::simulated::SimulatedPlatform::sample();
  for (auto _ : state) {
    if (!put_back_leftovers(journal, registry, *pc)) state.SkipWithError("a leftover is stuck");
    if (!must(unsettled_entry_ids(journal)).empty()) state.SkipWithError("something left");
  }
}
BENCHMARK(BM_RecoveryWithNothingLeft)->Arg(100)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// For comparison: the join over every failed entry's steps that a start ran before the marker.
void BM_LeftoverScanWithoutMarker(benchmark::State& state) {
  TempJournal temp;
  fill(temp, state.range(0));
  sqlite3* db = nullptr;
  const auto name = (temp.folder / "journal.db").u8string();
  sqlite3_open(reinterpret_cast<const char*>(name.c_str()), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT DISTINCT s.entry_id, s.action_id FROM steps s JOIN entries e ON "
                     "e.id = s.entry_id WHERE e.status = 'failed' AND s.undone = 0 ORDER BY "
                     "s.entry_id",
                     -1, &stmt, nullptr);
  for (auto _ : state) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_LeftoverScanWithoutMarker)->Arg(100)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
