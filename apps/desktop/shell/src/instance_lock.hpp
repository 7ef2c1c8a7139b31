#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tovrin::shell {

// Keeps a second copy of the app off the same application data folder for as long as the first
// runs, so two copies never work on one journal, and a start-up recovery never rolls back a fix
// the first is still applying. The lock lives in the folder itself, where no other program of the
// user can take it away by a name or by deleting a file: Linux (instance_lock_linux.cpp), an
// flock on the folder; Windows (instance_lock_windows.cpp), LockFileEx on a file in it that stays
// open without delete sharing. Either ends with the process, however it ends. Released when the
// object is destroyed.
//
// The holder also takes requests to show its window from copies started meanwhile (a user who
// starts the app again wants to see the one that runs): Linux, a FIFO in the folder; Windows, a
// named event, with the holder's process id in a named section, so the asking copy can let the
// holder come to the front. Without them the lock holds all the same.
class InstanceLock {
 public:
  struct Error {
    bool held_elsewhere = false;  // another copy holds it; otherwise the lock could not be made
    std::string text;
  };

  // Creates the folder when missing.
  [[nodiscard]] static std::expected<InstanceLock, Error> acquire(
      const std::filesystem::path& app_data);

  // Asks the copy that holds the lock of `app_data` to show its window; true when the request
  // reached it. Lets that copy take the foreground, which this process may hand on.
  [[nodiscard]] static bool ask_to_show(const std::filesystem::path& app_data);

  // From now on runs `show`, on a thread of the lock's, for each request to show the window;
  // requests made since the lock was taken are served at once. Called once.
  void on_show_requested(std::function<void()> show);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // What the lock holds on each system; the requests end before the lock itself.
  struct Held;

 private:
  explicit InstanceLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
};

#ifdef _WIN32
// The session's base name of the lock's named objects for `app_data`: its show event and owner
// section add ".show" and ".owner".
std::wstring instance_object_name(const std::filesystem::path& app_data);
#endif

}  // namespace tovrin::shell
