// The instance lock on Windows: a byte-range lock on a file in the folder, a named event for
// requests to show the window and a named section with the holder's process id.
#include <windows.h>
// After windows.h.
#include <sddl.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "instance_lock.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/security.hpp"
#include "tovrin/win/text.hpp"

namespace tovrin::shell {

namespace {

std::wstring show_event_name(const std::filesystem::path& folder) {
  return instance_object_name(folder) + L".show";
}
// Holds the process id of the lock's holder, which an asking copy lets take the foreground.
std::wstring owner_section_name(const std::filesystem::path& folder) {
  return instance_object_name(folder) + L".owner";
}

// A copy that asks may find the holder between taking the lock and opening its requests: it
// tries again for a while.
constexpr auto kAskFor = std::chrono::seconds(2);
constexpr auto kAskEvery = std::chrono::milliseconds(50);

// The user's own SID as text, from this process's token.
std::optional<std::wstring> user_sid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
  win::UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<std::uint8_t> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return std::nullopt;
  }
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return std::nullopt;
  }
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

// The request objects are open to the user whatever the token: a copy run elevated would
// otherwise make them with the elevated token's default DACL (administrators and the system
// only), and the same user's ordinary copy could not ask the holder to show its window. (The lock
// file takes the folder's inherited access, which lets the user in either way.)
class ObjectSecurity {
 public:
  ObjectSecurity() {
    const auto sid = user_sid();
    if (!sid) return;
    const std::wstring sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + *sid + L")";
    if (auto made = win::SecurityDescriptor::from_sddl(sddl.c_str())) {
      descriptor_.emplace(std::move(*made));
    }
  }

  // The object's default security when the descriptor could not be made: requests still reach
  // a holder with the same token.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? descriptor_->attributes() : nullptr; }

 private:
  std::optional<win::SecurityDescriptor> descriptor_;
};

struct Requests {
  win::UniqueHandle show;   // auto-reset: set once per request
  win::UniqueHandle owner;  // the section with our process id
  win::UniqueHandle stop;
  std::thread thread;

  Requests() = default;
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  bool open(const std::filesystem::path& folder, ObjectSecurity& security) {
    show.reset(CreateEventW(security.attributes(), FALSE, FALSE, show_event_name(folder).c_str()));
    owner.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, security.attributes(), PAGE_READWRITE, 0,
                                   sizeof(DWORD), owner_section_name(folder).c_str()));
    stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!show || !owner || !stop) return false;
    void* view = MapViewOfFile(owner.get(), FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
    if (!view) return false;
    const DWORD pid = GetCurrentProcessId();
    std::memcpy(view, &pid, sizeof pid);
    UnmapViewOfFile(view);
    return true;
  }

  void serve(const std::function<void()>& show_window) const {
    // The stop comes first: of two set events the wait names the lower.
    const HANDLE waits[2] = {stop.get(), show.get()};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) show_window();
  }

  ~Requests() {
    if (thread.joinable()) {
      SetEvent(stop.get());
      thread.join();
    }
  }
};

}  // namespace

// Kernel object names cannot hold the folder's backslashes: the name carries a hash of the
// case-folded path instead. "Local\" is the user's session.
std::wstring instance_object_name(const std::filesystem::path& app_data) {
  std::wstring path = app_data.lexically_normal().wstring();
  if (!path.empty()) CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (wchar_t c : path) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 0x100000001b3ull;
  }
  return L"Local\\com.tovrin.app.instance-" + std::to_wstring(hash);
}

struct InstanceLock::Held {
  win::UniqueHandle file;  // open without delete sharing, and locked
  // Without them a second start cannot show this copy's window; the lock holds all the same.
  std::unique_ptr<Requests> requests;

  ~Held() {
    // No request is served once another copy may hold the lock.
    requests.reset();
    // Closing the handle ends its lock.
    file.reset();
  }
};

std::expected<InstanceLock, InstanceLock::Error> InstanceLock::acquire(
    const std::filesystem::path& app_data) {
  // The folder is made here on both systems, so the lock fails alike where it cannot exist.
  std::error_code ec;
  std::filesystem::create_directories(app_data, ec);
  if (ec) {
    return std::unexpected(Error{
        false,
        fmt::format("cannot create {}: {}", win::from_wide(app_data.wstring()), ec.message())});
  }
  // A lock on a file, which no other program can take away. A kernel object's name could be taken
  // first by any program of the user (an object of another type makes creating ours fail), while
  // the file cannot be deleted or renamed, nor its folder, as long as it is open without delete
  // sharing. Other copies open it too (read and write sharing) to try its lock. The handle is not
  // inherited by the programs the app starts, which may outlive it.
  const auto path = app_data / "instance.lock";
  win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return std::unexpected(
        Error{false, fmt::format("cannot open {}: {}", win::from_wide(path.wstring()),
                                 win::system_error_text(GetLastError()))});
  }
  OVERLAPPED from_start{};
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                  MAXDWORD, &from_start)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION) {
      return std::unexpected(Error{true, "another copy of the app is running"});
    }
    return std::unexpected(
        Error{false, fmt::format("cannot lock {}: {}", win::from_wide(path.wstring()),
                                 win::system_error_text(error))});
  }
  ObjectSecurity security;
  auto held = std::make_unique<Held>();
  held->file = std::move(file);
  held->requests = std::make_unique<Requests>();
  if (!held->requests->open(app_data, security)) held->requests.reset();
  return InstanceLock(std::move(held));
}

bool InstanceLock::ask_to_show(const std::filesystem::path& app_data) {
  const auto give_up = std::chrono::steady_clock::now() + kAskFor;
  for (;;) {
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
