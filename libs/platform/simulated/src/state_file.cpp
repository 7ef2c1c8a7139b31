/*
 * Reads a whole file into a string, and replaces a file's content through a new file in the same
 * folder. write_file_atomically gets an unused name from temp_name. write_new_file then creates
 * that file exclusively, writes all the bytes, flushes the file and closes it. Only after that is
 * the new file renamed over the target and, off Windows, the folder flushed. The open, write,
 * flush and close wrappers map to POSIX or Windows CRT calls, so one write path serves both. On
 * failure the temporary file is removed and a message naming the failed step is returned.
 */
#include "state_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace tovrin::simulated::detail {
namespace {

namespace fs = std::filesystem;

std::string errno_text() {
  // Reads errno at the moment of the call, so callers must build their message before any other
  // call can change errno.
  return std::generic_category().message(errno);
}

// A name no other writer uses at the same time, in this process or another.
fs::path temp_name(const fs::path& file) {
  // Shared by all threads, and combined with the process id to keep names apart. For example,
  // state.json in process 4242 gets state.json.tmp.4242.0, then state.json.tmp.4242.1.
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  auto pid = _getpid();
#else
  auto pid = getpid();
#endif
  auto name = file.filename();
  name += fmt::format(".tmp.{}.{}", pid, counter.fetch_add(1));
  return file.parent_path() / name;
}

#ifdef _WIN32
int open_new(const fs::path& path) {
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long write_some(int fd, const char* data, std::size_t size) {
  // _write takes an unsigned count, so each call writes at most 1 GiB. The loop in write_new_file
  // sends the rest.
  return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int flush_to_disk(int fd) {
  return _commit(fd);
}
int close_fd(int fd) {
  return _close(fd);
}
void flush_folder(const fs::path&) {}  // NTFS keeps the rename in its own journal.
#else
int open_new(const fs::path& path) {
  // O_EXCL fails if the name already exists, so a leftover file is never reused. The 0644 mode is
  // further narrowed by the umask.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}
long write_some(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}
int flush_to_disk(int fd) {
  return ::fsync(fd);
}
int close_fd(int fd) {
  return ::close(fd);
}
// Makes the rename itself durable.
void flush_folder(const fs::path& folder) {
  // A bare file name has an empty parent, which stands for the current folder. A folder that
  // cannot be opened is skipped, because the new content is already in place.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
#endif

[[nodiscard]] std::expected<void, std::string> write_new_file(const fs::path& path,
                                                              std::string_view text) {
  int fd = open_new(path);
  if (fd < 0)
    return std::unexpected(fmt::format("cannot create {}: {}", path_text(path), errno_text()));
  std::size_t done = 0;
  while (done < text.size()) {
    long n = write_some(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero result counts as failure, or the loop would never end. The message is built before
    // close_fd runs, because close_fd can change errno.
    if (n <= 0) {
      auto message = fmt::format("cannot write {}: {}", path_text(path), errno_text());
      close_fd(fd);
      return std::unexpected(message);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename. Otherwise a crash could leave the name
  // pointing at incomplete content.
  if (flush_to_disk(fd) != 0) {
    auto message = fmt::format("cannot flush {}: {}", path_text(path), errno_text());
    close_fd(fd);
    return std::unexpected(message);
  }
  if (close_fd(fd) != 0) {
    return std::unexpected(fmt::format("cannot close {}: {}", path_text(path), errno_text()));
  }
  return {};
}

}  // namespace

std::string path_text(const fs::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::expected<std::string, std::string> read_text_file(const fs::path& file) {
  // Binary mode keeps line endings as stored. An empty file gives an empty string, because only
  // the input stream's bad bit is checked.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot open {}", path_text(file)));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::unexpected(fmt::format("cannot read {}", path_text(file)));
  return std::move(text).str();
}

std::expected<void, std::string> write_file_atomically(const fs::path& file,
                                                       std::string_view text) {
  auto temp = temp_name(file);
  if (auto written = write_new_file(temp, text); !written) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return written;
  }
  // Replaces an existing file on every platform (on Windows through MoveFileExW with
  // MOVEFILE_REPLACE_EXISTING), so the old content stays until the new one is complete.
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return std::unexpected(fmt::format("cannot replace {}: {}", path_text(file), ec.message()));
  }
  flush_folder(file.parent_path());
  return {};
}

}  // namespace tovrin::simulated::detail
