// The instance lock on Linux: an flock on the folder itself, and a FIFO in it for requests to show
// the window.
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>
#include <utility>

#include "instance_lock.hpp"

namespace tovrin::shell {

namespace {

std::string utf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path show_fifo(const std::filesystem::path& folder) {
  return folder / "instance.fifo";
}

bool is_own_fifo(int fd) {
  struct stat st{};
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid();
}

// A copy that asks may find the holder between taking the lock and opening its requests: it
// tries again for a while.
constexpr auto kAskFor = std::chrono::seconds(2);
constexpr auto kAskEvery = std::chrono::milliseconds(50);

// The requests to show the window: the FIFO, read on a thread of its own.
struct Requests {
  std::filesystem::path path;
  int fifo = -1;
  int writer = -1;  // our own write end, so the FIFO never reads as ended while we wait
  int stop[2] = {-1, -1};
  std::thread thread;

  Requests() = default;
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  bool open(const std::filesystem::path& folder) {
    path = show_fifo(folder);
    // Whatever else stands there (a file left by something else) makes way for the FIFO.
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) return false;
    fifo = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fifo < 0 || !is_own_fifo(fifo)) return false;
    writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    return writer >= 0 && ::pipe2(stop, O_CLOEXEC) == 0;
  }

  void serve(const std::function<void()>& show_window) const {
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
  }

  ~Requests() {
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
  }
};

}  // namespace

struct InstanceLock::Held {
  int fd = -1;
  // Without them a second start cannot show this copy's window; the lock holds all the same.
  std::unique_ptr<Requests> requests;

  ~Held() {
    // No request is served once another copy may hold the lock.
    requests.reset();
    // Closing the only descriptor of the open folder ends the lock.
    if (fd >= 0) ::close(fd);
  }
};

std::expected<InstanceLock, InstanceLock::Error> InstanceLock::acquire(
    const std::filesystem::path& app_data) {
  // The folder is made here on both systems, so the lock fails alike where it cannot exist.
  std::error_code ec;
  std::filesystem::create_directories(app_data, ec);
  if (ec) {
    return std::unexpected(
        Error{false, fmt::format("cannot create {}: {}", utf8(app_data), ec.message())});
  }
  // The folder itself, not a file in it: any program of the user could delete or replace a lock
  // file while a copy holds it, and the next copy would lock a new one. The folder holds the
  // journal, so it stays the same folder for as long as the journal does. Close-on-exec: a
  // program the app starts (a browser, the opener) must not inherit the lock and keep it after
  // the app has ended.
  const int fd = ::open(app_data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(
        Error{false, fmt::format("cannot open {}: {}", utf8(app_data), std::strerror(errno))});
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
        Error{false, fmt::format("cannot lock {}: {}", utf8(app_data), std::strerror(error))});
  }
  auto held = std::make_unique<Held>();
  held->fd = fd;
  held->requests = std::make_unique<Requests>();
  if (!held->requests->open(app_data)) held->requests.reset();
  return InstanceLock(std::move(held));
}

bool InstanceLock::ask_to_show(const std::filesystem::path& app_data) {
  const auto give_up = std::chrono::steady_clock::now() + kAskFor;
  for (;;) {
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
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(kAskEvery);
  }
}

void InstanceLock::on_show_requested(std::function<void()> show) {
  if (!held_ || !held_->requests || held_->requests->thread.joinable()) return;
  Requests* r = held_->requests.get();
  r->thread = std::thread([r, show = std::move(show)] { r->serve(show); });
}

InstanceLock::InstanceLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

}  // namespace tovrin::shell
