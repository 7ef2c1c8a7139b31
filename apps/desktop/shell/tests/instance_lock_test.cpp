#include "instance_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "tovrin/testing/test_env.hpp"

#ifdef _WIN32
#include <windows.h>

#include "tovrin/testing/object_dacl.hpp"

#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"
#else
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
  {
    InstanceLock gone = std::move(moved);
  }
  EXPECT_TRUE(InstanceLock::acquire(folder));
}

// Whatever another program of the user deletes in the folder, the lock stays with its holder: a
// copy started after that still finds it held. (A lock file that could be deleted would let the
// next copy lock a new one beside the same journal.)
TEST(InstanceLock, NothingAnotherProgramDeletesInTheFolderFreesIt) {
  TempDir base;
  const auto folder = base.path() / "com.tovrin.app";
  auto held = InstanceLock::acquire(folder);
  ASSERT_TRUE(held) << held.error().text;
  {
    std::ofstream(folder / "journal.db") << "x";
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  auto second = InstanceLock::acquire(folder);
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().held_elsewhere) << second.error().text;
}

TEST(InstanceLock, AFolderThatCannotBeMadeIsAnErrorNotAnotherCopy) {
  TempDir base;
  const auto blocker = base.path() / "file";
  {
    std::ofstream(blocker) << "x";
  }
  auto lock = InstanceLock::acquire(blocker / "com.tovrin.app");
  ASSERT_FALSE(lock);
  EXPECT_FALSE(lock.error().held_elsewhere);
}

// A second start asks the holder to show its window: asks made before the holder listens are
// served once it does, later ones as they come; with nobody holding the lock, nobody answers.
TEST(InstanceLock, TheHolderHearsEveryLaterStartAskingForItsWindow) {
  TempDir base;
  const auto folder = base.path() / "com.tovrin.app";
  EXPECT_FALSE(InstanceLock::ask_to_show(folder)) << "nobody holds it";

  auto acquired = InstanceLock::acquire(folder);
  ASSERT_TRUE(acquired) << acquired.error().text;
  ASSERT_TRUE(InstanceLock::ask_to_show(folder));

  std::mutex mu;
  std::condition_variable cv;
  int shown = 0;
  acquired->on_show_requested([&] {
    std::lock_guard lock(mu);
    ++shown;
    cv.notify_all();
  });
  const auto wait_for = [&](int n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return shown >= n; });
  };
  EXPECT_TRUE(wait_for(1)) << "the ask made before it listened";
  ASSERT_TRUE(InstanceLock::ask_to_show(folder));
  EXPECT_TRUE(wait_for(2));

  // Another folder's copy hears nothing of it.
  TempDir other;
  EXPECT_FALSE(InstanceLock::ask_to_show(other.path() / "com.tovrin.app"));

  // Released (moved first, as run() keeps it), the lock takes no more requests.
  InstanceLock moved = std::move(*acquired);
  ASSERT_TRUE(InstanceLock::ask_to_show(folder));
  EXPECT_TRUE(wait_for(3));
  {
    InstanceLock gone = std::move(moved);
  }
  EXPECT_FALSE(InstanceLock::ask_to_show(folder));
  std::lock_guard lock(mu);
  EXPECT_EQ(shown, 3);
}

#ifdef _WIN32
// The holder's objects let the same user in whatever the token that made them, so an ordinary
// copy can ask an elevated one to show its window.
TEST(InstanceLock, ItsObjectsAreOpenToTheUser) {
  TempDir base;
  const auto folder = base.path() / "com.tovrin.app";
  auto lock = InstanceLock::acquire(folder);
  ASSERT_TRUE(lock) << lock.error().text;

  HANDLE raw = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw));
  win::UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, user.data(), size, &size));
  PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;

  const std::wstring base_name = instance_object_name(folder);
  for (const auto& [name, right] : {std::pair{base_name + L".show", DWORD{EVENT_MODIFY_STATE}},
                                    std::pair{base_name + L".owner", DWORD{SECTION_MAP_READ}}}) {
    SCOPED_TRACE(win::from_wide(name));
    win::UniqueHandle object(name.ends_with(L".owner")
                                 ? OpenFileMappingW(READ_CONTROL, FALSE, name.c_str())
                                 : OpenEventW(READ_CONTROL, FALSE, name.c_str()));
    ASSERT_TRUE(object);
    auto read = test_support::read_object_dacl(object.get());
    ASSERT_TRUE(read) << read.error();
    const PACL dacl = read->dacl;
    ASSERT_NE(dacl, nullptr);
    bool granted = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, &ace));
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      if (!EqualSid(sid, reinterpret_cast<PSID>(&allowed->SidStart))) continue;
      granted = granted || (allowed->Mask & (right | GENERIC_ALL)) != 0;
    }
    EXPECT_TRUE(granted);
  }
}
#endif

#ifndef _WIN32
// Whatever stands where the requests go is no way into the holder: a plain file is replaced.
TEST(InstanceLock, AFileInThePlaceOfTheRequestsIsReplaced) {
  TempDir base;
  const auto folder = base.path() / "com.tovrin.app";
  std::filesystem::create_directories(folder);
  {
    std::ofstream(folder / "instance.fifo") << "not a fifo";
  }
  auto lock = InstanceLock::acquire(folder);
  ASSERT_TRUE(lock) << lock.error().text;
  test_support::Latch shown(1);
  lock->on_show_requested([&] { shown.count_down(); });
  ASSERT_TRUE(InstanceLock::ask_to_show(folder));
  shown.wait();
}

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
