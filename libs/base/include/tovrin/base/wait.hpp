#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tovrin::base {

// Waits on `cv` until `done()` holds, or until `deadline` when one is given; returns done().
// MinGW's condition variable (winpthreads) was seen under load, in Wine, to leave both of two
// waiters blocked for good on its internal lock, timed waits included; on Windows the wait
// therefore checks `done()` every millisecond with the lock released in between, and `cv` is only
// notified. Elsewhere it is an ordinary condition-variable wait.
template <class Pred>
bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Pred done,
                std::chrono::steady_clock::time_point deadline =
                    std::chrono::steady_clock::time_point::max()) {
#ifdef _WIN32
  (void)cv;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.lock();
  }
  return true;
#else
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    cv.wait(lock, done);
    return true;
  }
  return cv.wait_until(lock, deadline, done);
#endif
}

}  // namespace tovrin::base
