#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "tovrin/win/thread.hpp"

namespace tovrin::win {
namespace {

// Many short threads started one after another, as a busy app starts its jobs: every one runs.
// (A detached std::thread under MinGW lost one now and then in such a run.)
TEST(DetachedThreads, EveryStartedThreadRunsItsBody) {
  constexpr int kThreads = 1000;
  std::mutex mu;
  int ran = 0;
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(start_detached([&] {
      for (int k = 0; k < 100; ++k) {
        std::lock_guard lock(mu);
        if (k == 99) ++ran;
      }
    }));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    {
      std::lock_guard lock(mu);
      if (ran == kThreads || std::chrono::steady_clock::now() > deadline) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard lock(mu);
  EXPECT_EQ(ran, kThreads);
}

}  // namespace
}  // namespace tovrin::win
