#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tovrin::shell {

// Keeps a second copy of the app off the same application data folder for as long as the first
// runs, so its start-up recovery never rolls back a fix the first is still applying. Linux: an
// flock'd file in the folder (the lock ends with the process, however it ends); Windows: a named
// mutex derived from the folder. Released when the object is destroyed.
class InstanceLock {
 public:
  struct Error {
    bool held_elsewhere = false;  // another copy holds it; otherwise the lock could not be made
    std::string text;
  };

  // Creates the folder when missing.
  [[nodiscard]] static std::expected<InstanceLock, Error> acquire(
      const std::filesystem::path& app_data);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  InstanceLock() = default;
  void release();
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace tovrin::shell
