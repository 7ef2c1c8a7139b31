// Fixes killed at every moment: for each recipe, a child process applies the fix on the simulated
// PC kept in the application data folder and is killed (SIGKILL) at one point: before each of its
// platform writes (held at a gate of the scripted platform), before each of its journal writes
// (held by a watch on SQLite's writing statements), or, in a bounded loop, at a random moment.
// Then the real app starts on the same folder (start-up recovery included), the test undoes from
// history whatever history offers, and the PC must be as it was before the fix. A change that
// cannot be undone (cleaned files, a flushed cache, a renewed address) must at least be journaled.
//
// The child is this test program itself, started with CrashHarnessChild.Run as its filter.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixes.hpp"
#include "shell_support.hpp"
#include "tovrin/testing/sqlite_write_watch.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tovrin::shell {
namespace {

using namespace testing;
namespace fs = std::filesystem;

#ifndef _WIN32

struct Scenario {
  const char* name;
  // Applied to the sample PC's description.
  void (*edit)(Json&);
  // The requests of one apply_fixes call.
  const char* fixes;
  bool two_step = false;   // recipes of two_step_catalog() rather than the embedded ones
  bool reversible = true;  // every change can be undone
};

Json adapter(const char* name, Json fields) {
  fields["name"] = name;
  return fields;
}

const Scenario kScenarios[] = {
    {"disable six startup apps, one machine-wide", [](Json&) {},
     R"([{"finding_id":"s","recipe_id":"disable_startup_items","params":{"items":[
       "HKCU:Run:Spotify","HKCU:Run:Steam","HKLM:Run:Adobe Acrobat Update","HKCU:Run:Discord",
       "HKCU:Run:Epic Games Launcher","HKCU:Run:Microsoft Teams"]}}])"},
    {"clear the proxy", [](Json&) {},
     R"([{"finding_id":"p","recipe_id":"clear_proxy","params":{}}])"},
    {"public DNS on two adapters",
     [](Json& d) {
       d["network"]["adapters"].push_back(adapter(
           "Ethernet 2",
           {{"ip", "10.0.0.8"},
            {"gateway", "10.0.0.1"},
            {"dns_servers",
             {"10.0.0.53", "10.0.0.54", "10.0.0.55", "10.0.0.56", "10.0.0.57", "10.0.0.58"}}}));
     },
     R"([{"finding_id":"d","recipe_id":"use_public_dns","params":{}}])"},
    {"turn on two adapters",
     [](Json& d) {
       d["network"]["adapters"][1]["disabled"] = true;
       d["network"]["adapters"].push_back(adapter("USB LAN", {{"disabled", true}}));
     },
     R"([{"finding_id":"a","recipe_id":"turn_on_adapter","params":{}}])"},
    {"two fixes in one call", [](Json&) {},
     R"([{"finding_id":"p","recipe_id":"clear_proxy","params":{}},
         {"finding_id":"s","recipe_id":"disable_startup_items",
          "params":{"items":["HKCU:Run:Spotify","HKCU:Run:Steam"]}}])"},
    {"a fix of two steps", [](Json&) {},
     R"([{"finding_id":"x","recipe_id":"proxy_then_dns","params":{}}])", true},
    {"clean three disk areas", [](Json&) {},
     R"([{"finding_id":"j","recipe_id":"free_disk_space",
          "params":{"areas":["user_temp","browser_cache","crash_dumps"]}}])",
     false, false},
    {"flush the DNS cache", [](Json& d) { d["network"]["dns_cache_stale"] = true; },
     R"([{"finding_id":"f","recipe_id":"flush_dns","params":{}}])", false, false},
    {"renew the address", [](Json& d) { d["network"]["adapters"][0]["ip"] = "169.254.7.7"; },
     R"([{"finding_id":"r","recipe_id":"renew_ip","params":{}}])", false, false},
};

std::string description_of(const Scenario& scenario) {
  Json description = from_text(ScriptedPc::sample_description());
  scenario.edit(description);
  return base::to_compact_text(description);
}

std::vector<FixRequest> requests_of(const Scenario& scenario) {
  std::vector<FixRequest> out;
  for (const auto& fix : from_text(scenario.fixes)) {
    out.push_back({fix["finding_id"], fix["recipe_id"], fix["params"]});
  }
  return out;
}

bool writes(Op op) {
  switch (op) {
    case Op::set_startup_enabled:
    case Op::clean_area:
    case Op::flush_dns:
    case Op::set_proxy_enabled:
    case Op::create_restore_point:
    case Op::enable_adapters:
    case Op::disable_adapters:
    case Op::renew_ip:
    case Op::use_public_dns:
    case Op::restore_dns:
      return true;
    default:
      return false;
  }
}

// Where a child stops: before the n-th call (1-based) of a writing platform operation, before
// the n-th journal write, at a random moment (the parent kills it), or nowhere.
struct KillPoint {
  enum class Kind { platform, journal, timed, none } kind = Kind::none;
  Op op = Op::drives;
  int n = 0;

  std::string text() const {
    switch (kind) {
      case Kind::platform:
        return "before call " + std::to_string(n) + " of " + std::string(base::enum_name(op));
      case Kind::journal:
        return "before journal write " + std::to_string(n);
      case Kind::timed:
        return "at a random moment";
      case Kind::none:
        break;
    }
    return "not killed";
  }
  std::string encode() const {
    return std::to_string(static_cast<int>(kind)) + "," + std::to_string(static_cast<int>(op)) +
           "," + std::to_string(n);
  }
  static KillPoint decode(const std::string& text) {
    KillPoint point;
    int kind = 0;
    int op = 0;
    std::sscanf(text.c_str(), "%d,%d,%d", &kind, &op, &point.n);
    point.kind = static_cast<Kind>(kind);
    point.op = static_cast<Op>(op);
    return point;
  }
};

const Clock kClock = [] { return kNow; };

fs::path app_data(const fs::path& data) {
  return app_data_in(data);
}
fs::path pc_file(const fs::path& data) {
  return app_data(data) / "simulated-pc.json";
}

const actions::RecipeCatalog& catalog_of(const Scenario& scenario) {
  return scenario.two_step ? two_step_catalog() : actions::recipe_catalog();
}

// The points at which a fix of the scenario writes, in order, from a run to the end: every
// writing platform call and every journal write. Also how long the apply took.
std::vector<KillPoint> kill_points(const Scenario& scenario, std::chrono::microseconds& duration) {
  TempFolder data;
  fs::create_directories(app_data(data.path()));
  auto pc = ScriptedPc::with_state_file(pc_file(data.path()), description_of(scenario));
  if (!pc) {
    ADD_FAILURE() << pc.error();
    return {};
  }
  auto opened = actions::open_journal(app_data(data.path()));
  if (!opened) {
    ADD_FAILURE() << opened.error().display();
    return {};
  }
  auto journal = std::make_shared<GuardedJournal>(std::move(*opened));
  std::vector<std::size_t> journal_writes;  // the platform calls made before each
  test_support::SqliteWriteWatch watch([&] { journal_writes.push_back((*pc)->calls().size()); });
  const auto start = std::chrono::steady_clock::now();
  auto report =
      apply_fixes_with_catalog(catalog_of(scenario), journal, **pc, requests_of(scenario), kClock);
  duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  if (!report) {
    ADD_FAILURE() << report.error();
    return {};
  }
  for (const auto& outcome : (*report)["outcomes"]) {
    EXPECT_TRUE(outcome["ok"].get<bool>())
        << scenario.name << ": the fix must work when left alone";
  }

  std::vector<KillPoint> points;
  std::array<int, base::enum_count<Op>()> seen{};
  const auto calls = (*pc)->calls();
  std::size_t next_journal = 0;
  auto journal_until = [&](std::size_t calls_made) {
    while (next_journal < journal_writes.size() && journal_writes[next_journal] <= calls_made) {
      ++next_journal;
      points.push_back({KillPoint::Kind::journal, Op::drives, static_cast<int>(next_journal)});
    }
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    journal_until(i);
    const Op op = calls[i].op;
    const int n = ++seen[static_cast<std::size_t>(op)];
    if (writes(op)) points.push_back({KillPoint::Kind::platform, op, n});
  }
  journal_until(calls.size());
  points.push_back({});  // and once to the end
  return points;
}

constexpr const char* kChildEnv = "TOVRIN_CRASH_HARNESS_CHILD";

// The child: "<data folder>|<scenario>|<kill point>|<fd>". It applies the scenario's fix and, at
// its kill point, writes one byte to fd and waits to be killed; at a random-moment point it
// writes the byte just before the apply begins.
TEST(CrashHarnessChild, Run) {
  const char* child_args = std::getenv(kChildEnv);
  if (!child_args) GTEST_SKIP() << "runs only as the child of the crash harness";
  const std::string text(child_args);
  const auto a = text.find('|');
  const auto b = text.find('|', a + 1);
  const auto c = text.find('|', b + 1);
  const fs::path data = text.substr(0, a);
  const Scenario& scenario = kScenarios[std::stoul(text.substr(a + 1, b - a - 1))];
  const KillPoint point = KillPoint::decode(text.substr(b + 1, c - b - 1));
  const int fd = std::stoi(text.substr(c + 1));
  auto signal_parent = [fd] {
    if (write(fd, "x", 1) != 1) std::abort();
  };

  auto pc = ScriptedPc::with_state_file(pc_file(data));
  ASSERT_TRUE(pc) << pc.error();
  auto opened = actions::open_journal(app_data(data));
  ASSERT_TRUE(opened) << opened.error().display();
  auto journal = std::make_shared<GuardedJournal>(std::move(*opened));

  std::thread watcher;
  std::optional<test_support::SqliteWriteWatch> watch;
  if (point.kind == KillPoint::Kind::platform) {
    for (int i = 1; i < point.n; ++i) {
      auto passed = std::make_shared<test_support::Gate>();
      passed->release();
      (*pc)->gate_next(point.op, passed);
    }
    auto gate = std::make_shared<test_support::Gate>();
    (*pc)->gate_next(point.op, gate);
    watcher = std::thread([gate, signal_parent] {
      gate->wait_entered();
      signal_parent();
    });
    watcher.detach();
  } else if (point.kind == KillPoint::Kind::journal) {
    watch.emplace([count = 0, &point, signal_parent]() mutable {
      if (++count != point.n) return;
      signal_parent();
      for (;;) pause();
    });
  } else if (point.kind == KillPoint::Kind::timed) {
    signal_parent();
  }
  (void)apply_fixes_with_catalog(catalog_of(scenario), journal, **pc, requests_of(scenario),
                                 kClock);
  if (point.kind == KillPoint::Kind::platform) {
    for (;;) pause();  // the gate holds the applying call; the parent kills us
  }
}

class CrashHarness : public ::testing::Test {
 protected:
  // Starts the child at `point`; once it has reached it (or ended), kills it, after `delay`
  // when one is given. False when the child reached no point it was sent to.
  bool run_child(const fs::path& data, std::size_t scenario, const KillPoint& point,
                 std::chrono::microseconds delay = {}) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    std::string env = std::string(kChildEnv) + "=" + data.string() + "|" +
                      std::to_string(scenario) + "|" + point.encode() + "|" +
                      std::to_string(ready[1]);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(env.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=CrashHarnessChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's test output would only clutter the parent's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (spawned != 0) {
      close(ready[0]);
      return false;
    }
    char byte = 0;
    const auto got = read(ready[0], &byte, 1);  // 0: the child ended without stopping
    close(ready[0]);
    if (got == 1 && delay.count() > 0) std::this_thread::sleep_for(delay);
    if (got == 1) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (point.kind == KillPoint::Kind::none) return got == 0 && WIFEXITED(status);
    return got == 1;
  }

  // The next start of the real app on the folder: start-up recovery, then history, and undo of
  // whatever history offers. Checks that nothing is left half applied; answers the PC's state.
  std::string restart_and_undo(const fs::path& data, const Scenario& scenario,
                               const std::string& where) {
    SCOPED_TRACE(where);
    auto options = options_for(nullptr, data);
    options.make_platform = simulated_pc_factory();
    std::vector<std::string> titles;
    {
      auto host = start_app(options);
      const auto history = host->invoke("history");
      EXPECT_TRUE(history.ok) << text_of(history);
      for (const auto& item : history.value) {
        EXPECT_NE(item["status"], "applying") << "left half applied after the restart";
        titles.push_back(item["title_key"]);
        if (item["can_undo"] != true) continue;
        const auto undone =
            host->invoke("undo_fix", base::Json{{"id", item["id"].get<std::int64_t>()}});
        EXPECT_TRUE(undone.ok) << text_of(undone);
      }
      for (const auto& item : host->invoke("history").value) {
        EXPECT_NE(item["can_undo"], true) << "still undoable after its undo";
      }
    }
    auto pc = ScriptedPc::with_state_file(pc_file(data));
    if (!pc) {
      ADD_FAILURE() << pc.error();
      return {};
    }
    if (!scenario.reversible) journaled_ = !titles.empty();
    return (*pc)->describe();
  }

  // A fresh data folder holding the scenario's PC; answers its state.
  std::string prepare(const fs::path& data, const Scenario& scenario) {
    fs::create_directories(app_data(data));
    auto pc = ScriptedPc::with_state_file(pc_file(data), description_of(scenario));
    if (!pc) {
      ADD_FAILURE() << pc.error();
      return {};
    }
    return (*pc)->describe();
  }

  void expect_back_as_before(const fs::path& data, std::size_t index, const std::string& before,
                             const std::string& where) {
    const Scenario& scenario = kScenarios[index];
    journaled_ = false;
    const auto after = restart_and_undo(data, scenario, where);
    if (scenario.reversible) {
      EXPECT_EQ(after, before) << scenario.name << ", killed " << where
                               << ": the PC is not as it was";
    } else if (after != before) {
      EXPECT_TRUE(journaled_) << scenario.name << ", killed " << where
                              << ": a change that cannot be undone is not journaled";
    }
  }

  bool journaled_ = false;
};

TEST_F(CrashHarness, AKillAtAnyWriteLeavesThePcAsItWasOrEveryChangeUndoable) {
  for (std::size_t index = 0; index < std::size(kScenarios); ++index) {
    const Scenario& scenario = kScenarios[index];
    SCOPED_TRACE(scenario.name);
    std::chrono::microseconds duration{};
    const auto points = kill_points(scenario, duration);
    ASSERT_GE(points.size(), 6u) << "too few points to kill at";
    for (const auto& point : points) {
      TempFolder data;
      const auto before = prepare(data.path(), scenario);
      ASSERT_TRUE(run_child(data.path(), index, point))
          << scenario.name << ": the child did not reach " << point.text();
      expect_back_as_before(data.path(), index, before, point.text());
    }
  }
}

TEST_F(CrashHarness, AKillAtARandomMomentLeavesThePcAsItWasOrEveryChangeUndoable) {
  std::uint64_t seed = std::random_device{}();
  if (const char* fixed = std::getenv("TOVRIN_CRASH_SEED")) seed = std::stoull(fixed);
  SCOPED_TRACE("TOVRIN_CRASH_SEED=" + std::to_string(seed));
  std::mt19937_64 random(seed);
  std::vector<std::chrono::microseconds> durations(std::size(kScenarios));
  for (std::size_t i = 0; i < std::size(kScenarios); ++i) kill_points(kScenarios[i], durations[i]);
  constexpr int kKills = 16;
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    const std::size_t index = random() % std::size(kScenarios);
    // The apply takes a few milliseconds; some kills land before it starts, some after it ends.
    const auto span = durations[index].count() * 3 / 2 + 1;
    const std::chrono::microseconds delay(static_cast<long>(random() % span) + 1);
    TempFolder data;
    const auto before = prepare(data.path(), kScenarios[index]);
    ASSERT_TRUE(run_child(data.path(), index, {KillPoint::Kind::timed}, delay));
    expect_back_as_before(data.path(), index, before,
                          "after " + std::to_string(delay.count()) + " us");
  }
}

#else

TEST(CrashHarness, KillsAtEveryWrite) {
  GTEST_SKIP() << "the child processes are spawned and killed with POSIX calls";
}

#endif

}  // namespace
}  // namespace tovrin::shell
