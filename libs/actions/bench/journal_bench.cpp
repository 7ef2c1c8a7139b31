// Journal costs on the real file system: recording one fix durably (synchronous FULL) and
// reading the history of a journal that has grown to 10,000 entries (goal: under 10 ms).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tovrin/actions/journal.hpp"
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

}  // namespace

BENCHMARK_MAIN();
