#include "instance_lock.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace tovrin::shell {

namespace {

// UTF-8 on both systems; path::string() may throw on Windows for a name outside the code page.
std::string utf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

#ifdef _WIN32
// Kernel object names cannot hold the folder's backslashes: the name carries a hash of the
// case-folded path instead. "Local\" is the user's session.
std::wstring mutex_name(const std::filesystem::path& folder) {
  std::wstring path = folder.lexically_normal().wstring();
  if (!path.empty()) CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (wchar_t c : path) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 0x100000001b3ull;
  }
  return L"Local\\com.tovrin.app.instance-" + std::to_wstring(hash);
}
#endif
}  // namespace

std::expected<InstanceLock, InstanceLock::Error> InstanceLock::acquire(
    const std::filesystem::path& app_data) {
  // The folder is made here on both systems, so the lock fails alike where it cannot exist.
  std::error_code ec;
  std::filesystem::create_directories(app_data, ec);
  if (ec) {
    return std::unexpected(
        Error{false, fmt::format("cannot create {}: {}", utf8(app_data), ec.message())});
  }
#ifdef _WIN32
  HANDLE handle = CreateMutexW(nullptr, FALSE, mutex_name(app_data).c_str());
  if (!handle) {
    return std::unexpected(
        Error{false, fmt::format("cannot create the instance mutex: error {}", GetLastError())});
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    return std::unexpected(Error{true, "another copy of the app is running"});
  }
  InstanceLock lock;
  lock.handle_ = handle;
  return lock;
#else
  const auto file = app_data / "instance.lock";
  // Close-on-exec: a program the app starts (a browser, the opener) must not inherit the lock
  // and keep it after the app has ended.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(
        Error{false, fmt::format("cannot open {}: {}", utf8(file), std::strerror(errno))});
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      return std::unexpected(Error{true, "another copy of the app is running"});
    return std::unexpected(
        Error{false, fmt::format("cannot lock {}: {}", utf8(file), std::strerror(error))});
  }
  InstanceLock lock;
  lock.fd_ = fd;
  return lock;
#endif
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept {
  *this = std::move(other);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
#ifdef _WIN32
    handle_ = std::exchange(other.handle_, nullptr);
#else
    fd_ = std::exchange(other.fd_, -1);
#endif
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  release();
}

void InstanceLock::release() {
#ifdef _WIN32
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
#else
  // Closing the only descriptor of the open file ends the lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
#endif
}

}  // namespace tovrin::shell
