#include "instance_lock.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "tovrin/win/handle.hpp"
#include "tovrin/win/text.hpp"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>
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
std::wstring show_event_name(const std::filesystem::path& folder) {
  return mutex_name(folder) + L".show";
}
// Holds the process id of the lock's holder, which an asking copy lets take the foreground.
std::wstring owner_section_name(const std::filesystem::path& folder) {
  return mutex_name(folder) + L".owner";
}
#else
std::filesystem::path show_fifo(const std::filesystem::path& folder) {
  return folder / "instance.fifo";
}
bool is_own_fifo(int fd) {
  struct stat st{};
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid();
}
#endif

// A copy that asks may find the holder between taking the lock and opening its requests: it
// tries again for a while.
constexpr auto kAskFor = std::chrono::seconds(2);
constexpr auto kAskEvery = std::chrono::milliseconds(50);

}  // namespace

struct InstanceLock::Requests {
#ifdef _WIN32
  win::UniqueHandle show;   // auto-reset: set once per request
  win::UniqueHandle owner;  // the section with our process id
  win::UniqueHandle stop;
#else
  std::filesystem::path path;
  int fifo = -1;
  int writer = -1;  // our own write end, so the FIFO never reads as ended while we wait
  int stop[2] = {-1, -1};
#endif
  std::thread thread;

  static std::unique_ptr<Requests> open(const std::filesystem::path& folder);
  void serve(const std::function<void()>& show_window);
  ~Requests();
};

std::unique_ptr<InstanceLock::Requests> InstanceLock::Requests::open(
    const std::filesystem::path& folder) {
  auto r = std::make_unique<Requests>();
#ifdef _WIN32
  r->show.reset(CreateEventW(nullptr, FALSE, FALSE, show_event_name(folder).c_str()));
  r->owner.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                    owner_section_name(folder).c_str()));
  r->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!r->show || !r->owner || !r->stop) return nullptr;
  void* view = MapViewOfFile(r->owner.get(), FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
  if (!view) return nullptr;
  const DWORD pid = GetCurrentProcessId();
  std::memcpy(view, &pid, sizeof pid);
  UnmapViewOfFile(view);
#else
  r->path = show_fifo(folder);
  // Whatever else stands there (a file left by something else) makes way for the FIFO.
  struct stat st{};
  if (::lstat(r->path.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) ::unlink(r->path.c_str());
  if (::mkfifo(r->path.c_str(), 0600) != 0 && errno != EEXIST) return nullptr;
  r->fifo = ::open(r->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (r->fifo < 0 || !is_own_fifo(r->fifo)) return nullptr;
  r->writer = ::open(r->path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (r->writer < 0 || ::pipe2(r->stop, O_CLOEXEC) != 0) return nullptr;
#endif
  return r;
}

void InstanceLock::Requests::serve(const std::function<void()>& show_window) {
#ifdef _WIN32
  // The stop comes first: of two set events the wait names the lower.
  const HANDLE waits[2] = {stop.get(), show.get()};
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) show_window();
#else
  for (;;) {
    pollfd fds[2] = {{stop[0], POLLIN, 0}, {fifo, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents & POLLIN) {
      // Several requests at once show the window once.
      char buffer[64];
      while (::read(fifo, buffer, sizeof buffer) > 0) {
      }
      show_window();
    }
  }
#endif
}

InstanceLock::Requests::~Requests() {
#ifdef _WIN32
  if (thread.joinable()) {
    SetEvent(stop.get());
    thread.join();
  }
#else
  if (thread.joinable()) {
    const char byte = 0;
    if (::write(stop[1], &byte, 1) != 1) {
      // Cannot happen for an empty pipe; the thread would be left waiting.
    }
    thread.join();
  }
  if (!path.empty() && fifo >= 0) ::unlink(path.c_str());
  for (int fd : {fifo, writer, stop[0], stop[1]}) {
    if (fd >= 0) ::close(fd);
  }
#endif
}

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
  win::UniqueHandle handle(CreateMutexW(nullptr, FALSE, mutex_name(app_data).c_str()));
  if (!handle) {
    return std::unexpected(Error{false, fmt::format("cannot create the instance mutex: {}",
                                                    win::system_error_text(GetLastError()))});
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    return std::unexpected(Error{true, "another copy of the app is running"});
  }
  InstanceLock lock;
  lock.handle_ = std::move(handle);
  // Without them a second start cannot show this copy's window; the lock holds all the same.
  lock.requests_ = Requests::open(app_data);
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
  lock.requests_ = Requests::open(app_data);
  return lock;
#endif
}

bool InstanceLock::ask_to_show(const std::filesystem::path& app_data) {
  const auto give_up = std::chrono::steady_clock::now() + kAskFor;
  for (;;) {
#ifdef _WIN32
    if (win::UniqueHandle event(
            OpenEventW(EVENT_MODIFY_STATE, FALSE, show_event_name(app_data).c_str()));
        event) {
      // The user started this copy, so it may take the foreground: it passes that on.
      if (win::UniqueHandle section(
              OpenFileMappingW(FILE_MAP_READ, FALSE, owner_section_name(app_data).c_str()));
          section) {
        if (const void* view = MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
          DWORD pid = 0;
          std::memcpy(&pid, view, sizeof pid);
          UnmapViewOfFile(view);
          if (pid != 0) AllowSetForegroundWindow(pid);
        }
      }
      return SetEvent(event.get()) != FALSE;
    }
#else
    const int fd =
        ::open(show_fifo(app_data).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      bool asked = false;
      if (is_own_fifo(fd)) {
        // The holder may end between the open and the write: no SIGPIPE for that.
        sigset_t pipe_signal, old;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
        const char request = 's';
        const ssize_t n = ::write(fd, &request, 1);
        // A full FIFO holds requests enough.
        asked = n == 1 || (n < 0 && errno == EAGAIN);
        if (n < 0 && errno == EPIPE) {
          const timespec now{};
          sigtimedwait(&pipe_signal, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
      }
      ::close(fd);
      return asked;
    }
    // ENXIO: nobody reads it (yet); ENOENT: not made yet.
    if (errno != ENXIO && errno != ENOENT) return false;
#endif
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(kAskEvery);
  }
}

void InstanceLock::on_show_requested(std::function<void()> show) {
  if (!requests_ || requests_->thread.joinable()) return;
  requests_->thread =
      std::thread([r = requests_.get(), show = std::move(show)] { r->serve(show); });
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept {
  *this = std::move(other);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
#ifdef _WIN32
    handle_ = std::move(other.handle_);
#else
    fd_ = std::exchange(other.fd_, -1);
#endif
    requests_ = std::move(other.requests_);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  release();
}

void InstanceLock::release() {
  // No request is served once another copy may hold the lock.
  requests_.reset();
#ifdef _WIN32
  handle_.reset();
#else
  // Closing the only descriptor of the open file ends the lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
#endif
}

}  // namespace tovrin::shell
