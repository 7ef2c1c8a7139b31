// Start-up: the hook (minimize, platform, journal, recovery, state) and run() with its
// single-instance lock.

#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include <fstream>
#include <functional>

#include "instance_lock.hpp"
#include "shell_support.hpp"
#include "tovrin/testing/journal_steps.hpp"

#ifdef _WIN32
#include <windows.h>

#include "tovrin/win/handle.hpp"
#endif

namespace tovrin::shell {
namespace {

using actions::EntryStatus;
using namespace testing;

// A backend without windows: the setup hook runs and the loop ends at once. It keeps the icon
// the context gave its windows.
class NoWindowBackend final : public webhost::Backend {
 public:
  explicit NoWindowBackend(std::optional<webhost::Icon>* icon = nullptr) : icon_(icon) {}
  std::string origin() const override { return "tovrin://localhost"; }
  int run(webhost::BackendHost& host) override {
    if (icon_) *icon_ = host.context().default_window_icon;
    host.windows_created();
    return 0;
  }
  void wake() override {}
  webhost::BackendWindow* window(std::string_view) override { return nullptr; }
  void deliver(std::string_view, const webhost::PageDelivery&) override {}
  void quit(int) override {}

 private:
  std::optional<webhost::Icon>* icon_;
};

// Makes backends without windows, counting them: how many starts got as far as their loop.
std::function<std::unique_ptr<webhost::Backend>()> counted_backends(int& made) {
  return [&made]() -> std::unique_ptr<webhost::Backend> {
    ++made;
    return std::make_unique<NoWindowBackend>();
  };
}

// Makes `pc` the platform each time, noting the application data folder it was given.
PlatformFactory recording_folders(std::shared_ptr<ScriptedPc> pc,
                                  std::vector<std::optional<std::filesystem::path>>& given) {
  return [pc = std::move(pc), &given](const std::optional<std::filesystem::path>& folder) {
    given.push_back(folder);
    return PlatformChoice{pc, true};
  };
}

// A journal in the app data folder with one interrupted fix: Spotify switched off.
std::int64_t leave_interrupted_fix(const std::filesystem::path& data) {
  auto journal = actions::open_journal(app_data_in(data));
  EXPECT_TRUE(journal) << journal.error().display();
  auto id = actions::insert_entry(*journal, kNow, "recipe.disable_startup_items");
  EXPECT_TRUE(id);
  EXPECT_TRUE(test_support::insert_step(*journal, *id, "startup.disable",
                                        R"({"reenable":["HKCU:Run:Spotify"]})"));
  return *id;
}

EntryStatus status_of(const std::filesystem::path& data, std::int64_t id) {
  auto journal = actions::open_journal(app_data_in(data));
  EXPECT_TRUE(journal) << journal.error().display();
  auto entry = actions::journal_load(*journal, id);
  EXPECT_TRUE(entry) << entry.error().display();
  return entry ? entry->status : EntryStatus::applying;
}

TEST(SetupHook, MinimizesWindowMainOnlyForTheExactLaunchArgument) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"tovrin-app"}, false},
      {{"tovrin-app", "--minimized"}, true},
      {{"tovrin-app", "--verbose", "--minimized", "x"}, true},
      {{"--minimized"}, true},  // the program path is scanned too
      {{"tovrin-app", "--Minimized"}, false},
      {{"tovrin-app", "--minimized=1"}, false},
      {{"tovrin-app", " --minimized"}, false},
      {{"tovrin-app", "-minimized"}, false},
  };
  for (const auto& [args, minimized] : cases) {
    TempFolder data;
    auto host = start_app(options_for(ScriptedPc::sample(), data.path(), args));
    const auto window = host->window_state();
    EXPECT_TRUE(window.exists);
    EXPECT_EQ(window.minimized, minimized) << fmt::format("{}", fmt::join(args, " "));
  }
}

TEST(SetupHook, ReportsEchoTheDemoFlagOfThePlatform) {
  for (const bool demo : {true, false}) {
    TempFolder data;
    auto options = options_for(nullptr, data.path());
    options.make_platform = [demo](const std::optional<std::filesystem::path>&) {
      return PlatformChoice{ScriptedPc::sample(), demo};
    };
    auto host = start_app(options);
    for (const char* command : {"scan", "network_check"}) {
      const auto reply = host->invoke(command);
      ASSERT_TRUE(reply.ok) << text_of(reply);
      EXPECT_EQ(reply.value["demo"], demo) << command;
    }
  }
}

TEST(SetupHook, FixesAndUndosSurviveARestartOnTheSimulatedPc) {
  TempFolder data;
  auto options = options_for(nullptr, data.path());
  options.make_platform = simulated_pc_factory();
  const auto proxy_fix =
      from_text(R"({"fixes":[{"finding_id":"proxy","recipe_id":"clear_proxy","params":{}}]})");
  auto proxy_on = [](webhost::HeadlessHost& host) {
    const auto report = host.invoke("network_check");
    return report.value["problem"] == "proxy";
  };

  std::int64_t id = 0;
  {
    auto host = start_app(options);
    ASSERT_TRUE(proxy_on(*host));
    const auto applied = host->invoke("apply_fixes", proxy_fix);
    ASSERT_EQ(applied.value["outcomes"][0]["ok"], true) << text_of(applied);
    id = applied.value["outcomes"][0]["entry_id"].get<std::int64_t>();
  }
  EXPECT_TRUE(std::filesystem::exists(app_data_in(data.path()) / "journal.db"));
  EXPECT_TRUE(std::filesystem::exists(app_data_in(data.path()) / "simulated-pc.json"));
  {
    auto host = start_app(options);
    EXPECT_FALSE(proxy_on(*host));
    const auto history = host->invoke("history");
    ASSERT_EQ(history.value.size(), 1u) << text_of(history);
    EXPECT_EQ(history.value[0]["can_undo"], true);
    const auto undone = host->invoke("undo_fix", base::Json{{"id", id}});
    EXPECT_TRUE(undone.ok) << text_of(undone);
  }
  {
    auto host = start_app(options);
    EXPECT_TRUE(proxy_on(*host));
    EXPECT_EQ(host->invoke("history").value[0]["status"], "undone");
  }
}

TEST(SetupHook, WithoutAJournalTheAppStillRunsAndTheJournalsCommandsSaySo) {
  TempFolder data;
  // A file where the application data folder should be: neither journal nor state file opens.
  std::ofstream(app_data_in(data.path())) << "in the way";
  auto options = options_for(nullptr, data.path());
  options.make_platform = simulated_pc_factory();
  auto host = start_app(options);

  const std::pair<const char*, const char*> journal_commands[] = {
      {"history", "{}"},
      {"apply_fixes", R"({"fixes":[{"finding_id":"p","recipe_id":"clear_proxy","params":{}}]})"},
      {"undo_fix", R"({"id":1})"},
  };
  for (const auto& [command, args] : journal_commands) {
    const auto reply = host->invoke(command, from_text(args));
    EXPECT_FALSE(reply.ok) << command;
    EXPECT_EQ(text_of(reply), "journal unavailable") << command;
  }
  const auto scan = host->invoke("scan");
  ASSERT_TRUE(scan.ok) << text_of(scan);
  EXPECT_EQ(scan.value["demo"], true);
}

TEST(SetupHook, RollsBackInterruptedFixesBeforeServingTheFirstCommand) {
  TempFolder data;
  const auto id = leave_interrupted_fix(data.path());
  auto pc = ScriptedPc::sample();
  auto host = start_app(options_for(pc, data.path()));
  // The first command already sees the outcome.
  const auto history = host->invoke("history");
  EXPECT_EQ(history.value[0]["status"], "failed") << text_of(history);
  EXPECT_EQ(pc->calls_of(Op::set_startup_enabled).size(), 1u);
  host.reset();
  EXPECT_EQ(status_of(data.path(), id), EntryStatus::failed);
}

// Another copy may be working in the folder: the journal stays shut, its interrupted fixes
// untouched, and the platform is made as without a folder.
TEST(SetupHook, WithoutTheFolderToItselfItLeavesTheJournalAlone) {
  TempFolder data;
  const auto id = leave_interrupted_fix(data.path());
  auto pc = ScriptedPc::sample();
  auto options = options_for(pc, data.path());
  options.own_app_data = false;
  std::vector<std::optional<std::filesystem::path>> folders_given;
  options.make_platform = recording_folders(pc, folders_given);
  auto host = start_app(options);
  const auto history = host->invoke("history");
  EXPECT_FALSE(history.ok);
  EXPECT_EQ(text_of(history), "journal unavailable");
  EXPECT_TRUE(pc->calls_of(Op::set_startup_enabled).empty());
  EXPECT_EQ(folders_given, (std::vector<std::optional<std::filesystem::path>>{std::nullopt}));
  host.reset();
  EXPECT_EQ(status_of(data.path(), id), EntryStatus::applying);
}

// What a second start asks of the copy that runs.
TEST(SetupHook, ASecondStartShowsTheWindowRestoredInFrontWithTheKeyboard) {
  TempFolder data;
  auto options = options_for(ScriptedPc::sample(), data.path());
  options.args = {"tovrin-app", std::string(kMinimizedArg)};
  auto host = start_app(options);
  ASSERT_TRUE(host->window_state().minimized);
  show_main_window(host->app());
  const auto window = host->window_state();
  EXPECT_FALSE(window.minimized);
  EXPECT_EQ(window.focused, 1);
}

TEST(Run, ASecondCopyShowsTheFirstOneEndsAndLeavesTheFirstCopysFixesAlone) {
  TempFolder data;
  const auto id = leave_interrupted_fix(data.path());
  auto pc = ScriptedPc::sample();
  auto options = options_for(pc, data.path());
  int backends = 0;
  const auto make_backend = counted_backends(backends);

  {
    // The first copy, still applying that fix, hears the second start ask for its window.
    auto first = InstanceLock::acquire(app_data_in(data.path()));
    ASSERT_TRUE(first) << first.error().text;
    test_support::Latch asked(1);
    first->on_show_requested([&] { asked.count_down(); });
    EXPECT_EQ(run(options, {}, make_backend), 0);
    asked.wait();
    EXPECT_EQ(backends, 0);
    EXPECT_EQ(status_of(data.path(), id), EntryStatus::applying);
  }

  // The first copy has ended: the next start recovers, and lets go of the lock when it ends.
  EXPECT_EQ(run(options, {}, make_backend), 0);
  EXPECT_EQ(backends, 1);
  EXPECT_EQ(status_of(data.path(), id), EntryStatus::failed);
  EXPECT_TRUE(InstanceLock::acquire(app_data_in(data.path())));
}

// A saved simulated PC that cannot be read stops the start, before any window, saying what is
// wrong, which file and how to start afresh; the file is left for the user, and no fix is recorded
// against a stand-in that would be gone at the next start.
TEST(Run, ASavedSimulatedPcThatCannotBeReadStopsTheStartWithTheReason) {
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{\"network\": "},
      {"not a description", R"({"network": {"adapters": [{"nmae": "Wi-Fi"}]}})"},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    TempFolder data;
    const auto file = app_data_in(data.path()) / "simulated-pc.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    auto options = options_for(nullptr, data.path());
    options.make_platform = simulated_pc_factory();
    std::string shown;
    options.show_start_error = [&](const std::string& text) { shown = text; };
    int backends = 0;
    EXPECT_EQ(run(options, {}, counted_backends(backends)), 1);
    EXPECT_EQ(backends, 0);
    const auto name = file.u8string();
    EXPECT_NE(shown.find(reinterpret_cast<const char*>(name.c_str())), std::string::npos) << shown;
    EXPECT_NE(shown.find("cannot be used"), std::string::npos) << shown;
    EXPECT_NE(shown.find("To start afresh with the sample PC, move that file away or delete it"),
              std::string::npos)
        << shown;
    {
      std::ifstream kept(file, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), content);
    }
    EXPECT_FALSE(std::filesystem::exists(app_data_in(data.path()) / "journal.db"));

    // Moved away, the next start begins afresh with the sample PC.
    std::filesystem::remove(file);
    EXPECT_EQ(run(options, {}, [] { return std::make_unique<NoWindowBackend>(); }), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}

TEST(Run, TheWindowsGetTheIconAskedForWhileTheContextIsBuilt) {
  TempFolder data;
  auto options = options_for(ScriptedPc::sample(), data.path());
  std::optional<webhost::Icon> seen;
  auto backend = [&] { return std::make_unique<NoWindowBackend>(&seen); };

  EXPECT_EQ(run(options, {}, backend), 0);
  EXPECT_FALSE(seen) << "no icon asked for";

  options.window_icon = [] { return webhost::Icon{1, 1, {91, 33, 182, 255}}; };
  EXPECT_EQ(run(options, {}, backend), 0);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->rgba, (std::vector<std::uint8_t>{91, 33, 182, 255}));

  // An icon that could not be read leaves the windows with the system's own.
  options.window_icon = [] { return std::optional<webhost::Icon>(); };
  EXPECT_EQ(run(options, {}, backend), 0);
  EXPECT_FALSE(seen);
}

#ifdef _WIN32
// Another program of the user takes every name the lock's objects use, with objects of other
// types, before any copy starts: the first copy still holds the lock, and a second one never runs
// on the journal (it cannot reach the first to show its window, so it says so and ends).
TEST(Run, NamesTakenByAnotherProgramNeverLetASecondCopyOntoTheJournal) {
  TempFolder data;
  const auto id = leave_interrupted_fix(data.path());
  const std::wstring name = instance_object_name(app_data_in(data.path()));
  win::UniqueHandle squatted[] = {
      win::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, name.c_str())),
      win::UniqueHandle(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64,
                                           (name + L".show").c_str())),
      win::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, (name + L".owner").c_str())),
  };
  for (const auto& object : squatted) ASSERT_TRUE(object);

  auto pc = ScriptedPc::sample();
  auto options = options_for(pc, data.path());
  int backends = 0;
  const auto make_backend = counted_backends(backends);
  {
    auto first = InstanceLock::acquire(app_data_in(data.path()));
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(run(options, {}, make_backend), kExitAlreadyRunning);
    EXPECT_EQ(backends, 0);
    EXPECT_TRUE(pc->calls_of(Op::set_startup_enabled).empty());
    EXPECT_EQ(status_of(data.path(), id), EntryStatus::applying);
  }
  // Once the first has ended, a start takes the lock and recovers, the names still taken.
  EXPECT_EQ(run(options, {}, make_backend), 0);
  EXPECT_EQ(backends, 1);
  EXPECT_EQ(status_of(data.path(), id), EntryStatus::failed);
}

// A program that holds the lock's file open without sharing it leaves no lock to take: the app
// starts, but as without its folder, so neither this copy nor another one started meanwhile runs
// on the journal or rolls back its fixes.
TEST(Run, ALockThatCannotBeMadeStartsTheAppWithoutItsFolder) {
  TempFolder data;
  const auto id = leave_interrupted_fix(data.path());
  win::UniqueHandle squatter(CreateFileW((app_data_in(data.path()) / "instance.lock").c_str(),
                                         GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(squatter) << GetLastError();
  auto pc = ScriptedPc::sample();
  auto options = options_for(pc, data.path());
  std::vector<std::optional<std::filesystem::path>> folders_given;
  options.make_platform = recording_folders(pc, folders_given);
  for (int copy = 0; copy < 2; ++copy) {
    EXPECT_EQ(run(options, {}, [] { return std::make_unique<NoWindowBackend>(); }), 0);
  }
  EXPECT_EQ(folders_given, (std::vector<std::optional<std::filesystem::path>>(2, std::nullopt)));
  EXPECT_TRUE(pc->calls_of(Op::set_startup_enabled).empty());
  EXPECT_EQ(status_of(data.path(), id), EntryStatus::applying);
}
#endif

}  // namespace
}  // namespace tovrin::shell
