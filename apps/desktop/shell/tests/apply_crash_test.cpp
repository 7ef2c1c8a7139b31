// A fix interrupted by the death of the process: the next start must roll it back and leave the
// PC as it was before the fix. The test runs itself as the child that applies the fix.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "fixes.hpp"
#include "support.hpp"

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tovrin::shell {
namespace {

using actions::EntryStatus;
using namespace testing;

#ifndef _WIN32

// "<folder>|<fd>": the folder holding the PC's state file and the journal, and the pipe on
// which the child says it has reached the second step.
constexpr const char* kChildEnv = "TOVRIN_APPLY_CRASH_CHILD";

std::filesystem::path pc_file(const std::filesystem::path& folder) {
  return folder / "pc.json";
}

TEST(ApplyCrash, Child) {
  const char* child_args = std::getenv(kChildEnv);
  if (!child_args)
    GTEST_SKIP() << "runs only as the child of ApplyCrash.NextStartRollsBackTheKilledFix";
  const std::string text(child_args);
  const auto bar = text.rfind('|');
  const std::filesystem::path folder = text.substr(0, bar);
  const int fd = std::stoi(text.substr(bar + 1));

  auto pc = ScriptedPc::with_state_file(pc_file(folder));
  ASSERT_TRUE(pc) << pc.error();
  auto opened = actions::open_journal(folder);
  ASSERT_TRUE(opened) << opened.error().display();
  auto journal = std::make_shared<GuardedJournal>(std::move(*opened));

  auto gate = std::make_shared<test_support::Gate>();
  (*pc)->gate_next(Op::use_public_dns, gate);
  std::thread([&] {
    const std::vector<FixRequest> fixes{{"proxy", "proxy_then_dns", Json::object()}};
    (void)apply_fixes_with_catalog(two_step_catalog(), journal, **pc, fixes,
                                   [] { return std::int64_t{1'750'000'000}; });
  }).detach();
  gate->wait_entered();
  ASSERT_EQ(write(fd, "x", 1), 1);
  // Held here, between the two steps, until the parent kills the process.
  for (;;) pause();
}

TEST(ApplyCrash, NextStartRollsBackTheKilledFix) {
  TempFolder folder;
  std::string before;
  {
    auto pc = ScriptedPc::with_state_file(pc_file(folder.path()));
    ASSERT_TRUE(pc) << pc.error();
    before = (*pc)->describe();
    ASSERT_TRUE((*pc)->network_status().value().proxy_enabled);
  }

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::string env =
      std::string(kChildEnv) + "=" + folder.path().string() + "|" + std::to_string(ready[1]);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(env.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=ApplyCrash.Child";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  close(ready[1]);

  // Returns 0 when the child ended without reaching the gate.
  char byte = 0;
  const auto got = read(ready[0], &byte, 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child did not reach the second step";
  ASSERT_TRUE(WIFSIGNALED(status));

  // The next start: the first step's change is on the PC and in the journal, and the second
  // step, stopped before its change, is written ahead.
  auto pc = ScriptedPc::with_state_file(pc_file(folder.path()));
  ASSERT_TRUE(pc) << pc.error();
  EXPECT_FALSE((*pc)->network_status().value().proxy_enabled);
  auto journal = actions::open_journal(folder.path());
  ASSERT_TRUE(journal) << journal.error().display();
  auto entry = actions::journal_load(*journal, 1);
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->status, EntryStatus::applying);
  ASSERT_EQ(entry->steps.size(), 2u);
  EXPECT_FALSE(entry->steps[0].pending);
  EXPECT_TRUE(entry->steps[1].pending);

  recover_interrupted_fixes(*journal, **pc);

  entry = actions::journal_load(*journal, 1);
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->status, EntryStatus::failed);
  EXPECT_TRUE(entry->steps.at(0).undone);
  EXPECT_TRUE(entry->steps.at(1).undone);
  EXPECT_EQ((*pc)->describe(), before);
}

#else

TEST(ApplyCrash, NextStartRollsBackTheKilledFix) {
  GTEST_SKIP() << "the child process is spawned and killed with POSIX calls";
}

#endif

}  // namespace
}  // namespace tovrin::shell
