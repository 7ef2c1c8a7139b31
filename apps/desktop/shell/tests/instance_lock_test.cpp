#include "instance_lock.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tovrin/testing/test_env.hpp"

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace tovrin::shell {
namespace {

using test_support::TempDir;

TEST(InstanceLock, OneHolderPerFolderUntilItLetsGo) {
  TempDir base;
  const auto folder = base.path() / "com.tovrin.app";
  const auto other = base.path() / "other";

  auto acquired = InstanceLock::acquire(folder);
  ASSERT_TRUE(acquired) << acquired.error().text;
  std::optional<InstanceLock> first = std::move(*acquired);
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  auto second = InstanceLock::acquire(folder);
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().held_elsewhere) << second.error().text;
  EXPECT_TRUE(InstanceLock::acquire(other)) << "another folder is another app's";

  // Moving the lock keeps it held; destroying the holder lets go.
  InstanceLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(InstanceLock::acquire(folder));
  { InstanceLock gone = std::move(moved); }
  EXPECT_TRUE(InstanceLock::acquire(folder));
}

TEST(InstanceLock, AFolderThatCannotBeMadeIsAnErrorNotAnotherCopy) {
  TempDir base;
  const auto blocker = base.path() / "file";
  { std::ofstream(blocker) << "x"; }
  auto lock = InstanceLock::acquire(blocker / "com.tovrin.app");
  ASSERT_FALSE(lock);
  EXPECT_FALSE(lock.error().held_elsewhere);
}

#ifndef _WIN32
// A program the app starts (the opener's browser) may outlive it; it must not keep the lock.
TEST(InstanceLock, ProgramsStartedMeanwhileDoNotInheritIt) {
  TempDir base;
  const auto folder = base.path() / "com.tovrin.app";
  pid_t child = 0;
  {
    auto lock = InstanceLock::acquire(folder);
    ASSERT_TRUE(lock) << lock.error().text;
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {sleep_path, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  }
  EXPECT_TRUE(InstanceLock::acquire(folder)) << "the child still holds the lock";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}
#endif

}  // namespace
}  // namespace tovrin::shell
