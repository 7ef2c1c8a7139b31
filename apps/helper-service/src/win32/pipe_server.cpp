#include "pipe_server.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "caller_log.hpp"
#include "tovrin/protocol/line_reader.hpp"
#include "tovrin/protocol/names.hpp"
#include "tovrin/win/handle.hpp"
#include "tovrin/win/security.hpp"
#include "tovrin/win/text.hpp"
#include "tovrin/win/wait.hpp"

namespace tovrin::service {
namespace {

using win::from_wide;
using win::millis_until;
using win::UniqueHandle;

using Clock = std::chrono::steady_clock;

// LocalSystem and the administrators: everything. Authenticated users: read and write data,
// nothing more (0x12008B: FILE_GENERIC_READ | FILE_WRITE_DATA); generic write would include
// FILE_CREATE_PIPE_INSTANCE, with which any program could add an instance of its own to our pipe
// and answer the app in our place.
constexpr wchar_t kPipeSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x12008b;;;AU)";
constexpr DWORD kBufferSize = 16384;
constexpr DWORD kImageNameUnits = 1024;
constexpr std::size_t kReadChunk = 1024;
// Clients that connect and close at once, met in a row by one listen, before it gives up.
constexpr int kListenTries = 100;
// How often a stop that waits for the operation under way says it is still stopping.
constexpr DWORD kStoppingBeat = 2000;

// The client's executable in Win32 form; empty when it cannot be told.
std::string client_path(HANDLE pipe) {
  ULONG pid = 0;
  if (!GetNamedPipeClientProcessId(pipe, &pid)) return {};
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.valid()) return {};
  wchar_t buffer[kImageNameUnits];
  DWORD size = kImageNameUnits;
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) return {};
  return from_wide(std::wstring_view(buffer, size));
}

// One instance of the pipe and the one overlapped operation it may have under way.
class Instance {
 public:
  enum class Step {
    out,        // left out after failing to listen
    listening,  // waiting for a client
    reading,    // an allowed client sends its request line
    operating,  // its request's operation runs or waits for the one that runs
    writing,    // the reply goes out
    draining,   // waiting for the client to close its end after the reply
  };

  explicit Instance(HANDLE pipe)
      : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Instance() { drop(); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  HANDLE pipe() const { return pipe_.get(); }
  HANDLE event() const { return event_.get(); }
  Step step() const { return step_; }
  bool pending() const { return pending_; }
  bool has_deadline() const { return pending_ && step_ != Step::listening; }
  Clock::time_point deadline() const { return deadline_; }
  void operate() { step_ = Step::operating; }
  protocol::LineReader& request() { return request_; }
  // The allowed client's executable, while it is served.
  const std::string& caller() const { return caller_; }
  void set_caller(std::string path) { caller_ = std::move(path); }

  // Waits for the next client. A client that connected and closed before the listen is dropped
  // and the listen tried again; any other failure leaves the instance out.
  void listen() {
    drop();
    request_ = protocol::LineReader{};
    step_ = Step::out;
    for (int i = 0; i < kListenTries && event_.valid(); ++i) {
      prepare();
      if (start(ConnectNamedPipe(pipe_.get(), &ov_))) {
        step_ = Step::listening;
        return;
      }
      DWORD error = GetLastError();
      if (error == ERROR_PIPE_CONNECTED) {
        // Connected before the listen: no completion comes, so it is made here.
        step_ = Step::listening;
        pending_ = true;
        ready_ = true;
        SetEvent(event_.get());
        return;
      }
      DisconnectNamedPipe(pipe_.get());
      if (error != ERROR_NO_DATA) return;
    }
  }

  // Starts the next read (of the request, or of whatever the client sends after the reply);
  // false when it failed at once (the client is gone).
  bool read(Step step, Clock::time_point deadline) {
    step_ = step;
    deadline_ = deadline;
    prepare();
    return start(ReadFile(pipe_.get(), chunk_, sizeof chunk_, nullptr, &ov_));
  }

  // Starts writing the reply; false when it failed at once.
  bool write(std::string bytes, Clock::time_point deadline) {
    reply_ = std::move(bytes);
    step_ = Step::writing;
    deadline_ = deadline;
    prepare();
    return start(
        WriteFile(pipe_.get(), reply_.data(), static_cast<DWORD>(reply_.size()), nullptr, &ov_));
  }

  // The result of the operation under way once its event is set: the bytes moved, or nothing
  // when it failed.
  std::optional<DWORD> result() {
    pending_ = false;
    if (std::exchange(ready_, false)) return 0;
    DWORD n = 0;
    if (!GetOverlappedResult(pipe_.get(), &ov_, &n, TRUE)) return std::nullopt;
    return n;
  }
  std::string_view chunk(DWORD n) const { return {chunk_, n}; }

  // Cancels the operation under way and waits until it has ended.
  void cancel() {
    if (pending_ && !ready_) {
      DWORD n = 0;
      CancelIoEx(pipe_.get(), &ov_);
      GetOverlappedResult(pipe_.get(), &ov_, &n, TRUE);
    }
    pending_ = false;
    ready_ = false;
  }

  // Cancels what is under way and ends the connection, unread bytes and all.
  void drop() {
    cancel();
    DisconnectNamedPipe(pipe_.get());
  }

 private:
  void prepare() {
    ov_ = OVERLAPPED{};
    ov_.hEvent = event_.get();
    ResetEvent(event_.get());
  }

  bool start(BOOL done) {
    if (!done && GetLastError() != ERROR_IO_PENDING) return false;
    // Done at once or not, the event is set on completion and the loop takes it from there.
    pending_ = true;
    return true;
  }

  UniqueHandle pipe_;
  UniqueHandle event_;
  OVERLAPPED ov_{};
  Step step_ = Step::out;
  bool pending_ = false;
  bool ready_ = false;  // connected before the listen
  Clock::time_point deadline_{};
  char chunk_[kReadChunk];
  std::string reply_;
  protocol::LineReader request_;
  std::string caller_;
};

class Server {
 public:
  Server(const std::string& service_path, StopFlag& stop, Operations& ops, const LogFn& log,
         const ServeOptions& options, std::vector<std::unique_ptr<Instance>> instances,
         UniqueHandle operation_done)
      : service_path_(service_path),
        stop_(stop),
        ops_(ops),
        limit_(options.client_io_limit),
        while_stopping_(options.while_stopping),
        instances_(std::move(instances)),
        operation_done_(std::move(operation_done)),
        callers_(log) {}

  [[nodiscard]] std::expected<void, std::string> run() {
    for (auto& instance : instances_) instance->listen();
    std::vector<HANDLE> events;
    std::vector<Instance*> owners;
    std::size_t first = 0;
    std::optional<Clock::time_point> callers_due;
    std::expected<void, std::string> outcome;
    while (!stop_.is_set()) {
      events.clear();
      owners.clear();
      auto next = callers_due.value_or(Clock::time_point::max());
      // The wait names the first signalled handle in its list, so the list starts one further on
      // each time: no instance waits behind a busier one.
      first = (first + 1) % instances_.size();
      for (std::size_t i = 0; i < instances_.size(); ++i) {
        Instance* instance = instances_[(first + i) % instances_.size()].get();
        if (!instance->pending()) continue;
        events.push_back(instance->event());
        owners.push_back(instance);
        if (instance->has_deadline()) next = std::min(next, instance->deadline());
      }
      if (running_) events.push_back(operation_done_.get());
      events.push_back(stop_.event());
      DWORD wait = next == Clock::time_point::max() ? INFINITE : millis_until(next);
      DWORD woke =
          WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, wait);
      if (woke == WAIT_FAILED) {
        // Nothing would ever wake the loop again: stop, and say why.
        outcome = std::unexpected("wait: " + win::system_error_text(GetLastError()));
        break;
      }
      if (stop_.is_set()) break;
      if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + owners.size()) {
        completed(*owners[woke - WAIT_OBJECT_0]);
      } else if (running_ && woke == WAIT_OBJECT_0 + owners.size()) {
        finished();
      }
      auto now = Clock::now();
      if (next <= now) {
        for (Instance* instance : owners) {
          if (instance->has_deadline() && instance->deadline() <= now) expired(*instance);
        }
      }
      if (callers_due && *callers_due <= now) callers_due.reset();
      if (!callers_due) callers_due = callers_.tick(now);
    }
    // An operation under way is finished and answered; the requests waiting for it are not run.
    if (running_) {
      while (WaitForSingleObject(operation_done_.get(), kStoppingBeat) == WAIT_TIMEOUT) {
        if (while_stopping_) while_stopping_();
      }
      Instance* last = running_;
      finished();
      // Its client has the usual time to take the reply.
      while (last->has_deadline() &&
             WaitForSingleObject(last->event(), millis_until(last->deadline())) == WAIT_OBJECT_0) {
        completed(*last);
      }
    }
    callers_.flush();
    for (auto& instance : instances_) instance->drop();
    return outcome;
  }

 private:
  void completed(Instance& instance) {
    auto moved = instance.result();
    switch (instance.step()) {
      case Instance::Step::listening:
        if (!moved || stop_.is_set()) return instance.listen();
        return connected(instance);
      case Instance::Step::reading:
        if (!moved || *moved == 0) return answer(instance, std::nullopt);
        switch (instance.request().add(instance.chunk(*moved))) {
          case protocol::LineReader::Status::done:
            return answer(instance, instance.request().line());
          case protocol::LineReader::Status::too_long:
            return answer(instance, std::nullopt);
          case protocol::LineReader::Status::more:
            if (!instance.read(Instance::Step::reading, instance.deadline())) {
              answer(instance, std::nullopt);
            }
            return;
        }
        return;
      case Instance::Step::writing:
      case Instance::Step::draining:
        // After the reply, whatever the client sends is dropped until it closes its end.
        if (moved && instance.read(Instance::Step::draining, instance.deadline())) return;
        return instance.listen();
      case Instance::Step::operating:
      case Instance::Step::out:
        return;
    }
  }

  void expired(Instance& instance) {
    bool was_reading = instance.step() == Instance::Step::reading;
    if (was_reading) {
      // Cancelled, then answered like a client that stopped early.
      instance.cancel();
      return answer(instance, std::nullopt);
    }
    instance.listen();
  }

  void connected(Instance& instance) {
    auto caller = client_path(instance.pipe());
    if (!caller_allowed(caller, service_path_)) {
      callers_.refused(caller, Clock::now());
      // The reply goes out only if the pipe takes it at once; the caller is not waited for.
      static const std::string bytes = protocol::write_response(
          protocol::Response::error(protocol::ErrorKind::rejected, std::string(kCallerNotAllowed)));
      OVERLAPPED ov{};
      ov.hEvent = instance.event();
      ResetEvent(instance.event());
      if (!WriteFile(instance.pipe(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                     &ov) &&
          GetLastError() == ERROR_IO_PENDING) {
        // Only a write that is under way is waited for, and only until it is cancelled: one that
        // failed at once (the caller already closed its end) has nothing to complete.
        CancelIoEx(instance.pipe(), &ov);
        DWORD written = 0;
        GetOverlappedResult(instance.pipe(), &ov, &written, TRUE);
      }
      return instance.listen();
    }
    instance.set_caller(std::move(caller));
    if (!instance.read(Instance::Step::reading, Clock::now() + limit_)) {
      answer(instance, std::nullopt);
    }
  }

  // Answers what needs no operation at once; an operation runs on a thread of its own, one at a
  // time, while the pipe goes on serving (a ping is answered even while a restore point runs).
  void answer(Instance& instance, const std::optional<std::string>& line) {
    auto judged = judge_request(line);
    if (auto* ready = std::get_if<Answer>(&judged)) return reply(instance, *ready);
    instance.operate();
    waiting_.emplace_back(&instance, std::get<protocol::Request>(std::move(judged)));
    if (!running_) run_next();
  }

  void run_next() {
    if (waiting_.empty() || stop_.is_set()) return;
    auto [instance, request] = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = instance;
    worker_ = std::thread([this, request = std::move(request)] {
      result_ = dispatch(request, ops_);
      SetEvent(operation_done_.get());
    });
  }

  void finished() {
    worker_.join();
    ResetEvent(operation_done_.get());
    Instance* instance = std::exchange(running_, nullptr);
    reply(*instance, *result_);
    run_next();
  }

  // Logs, then starts the reply. Every line is the caller's: a flood of requests, rejected or
  // served, leaves the log its history.
  void reply(Instance& instance, const Answer& answer) {
    callers_.answered(instance.caller(), answer.log, Clock::now());
    send(instance, answer.reply);
  }

  void send(Instance& instance, const protocol::Response& response) {
    if (!instance.write(protocol::write_response(response), Clock::now() + limit_)) {
      instance.listen();
    }
  }

  const std::string& service_path_;
  StopFlag& stop_;
  Operations& ops_;
  std::chrono::milliseconds limit_;
  std::function<void()> while_stopping_;
  std::vector<std::unique_ptr<Instance>> instances_;
  UniqueHandle operation_done_;
  CallerLog callers_;
  std::deque<std::pair<Instance*, protocol::Request>> waiting_;
  Instance* running_ = nullptr;
  std::thread worker_;
  std::optional<Answer> result_;  // set by the worker before it sets operation_done_
};

}  // namespace

std::wstring pipe_name() {
  return win::to_wide(protocol::kPipeName);
}

std::expected<void, std::string> serve_pipe(const std::string& service_path, StopFlag& stop,
                                            Operations& ops, const LogFn& log,
                                            const ServeOptions& options) {
  if (stop.event() == nullptr) {
    return std::unexpected("create event: " + win::system_error_text(ERROR_INVALID_HANDLE));
  }
  UniqueHandle operation_done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!operation_done)
    return std::unexpected("create event: " + win::system_error_text(GetLastError()));
  auto descriptor = win::SecurityDescriptor::from_sddl(kPipeSddl);
  if (!descriptor) {
    return std::unexpected("security descriptor: " + win::system_error_text(descriptor.error()));
  }
  // One wait covers every instance waiting on I/O, the operation's event and the stop event.
  DWORD count = std::clamp(options.instances, 1u, static_cast<unsigned>(MAXIMUM_WAIT_OBJECTS - 2));
  // The first instance must be the first of its name, so a pipe that another process made first
  // is never shared; the others fill the instance count, so none is left for anyone else. Short
  // of all of them, the service does not serve: an instance it could not make may be someone
  // else's.
  std::vector<std::unique_ptr<Instance>> instances;
  std::optional<std::string> failed;
  for (DWORD i = 0; i < count && !failed; ++i) {
    HANDLE pipe = CreateNamedPipeW(
        options.pipe_name.c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (i == 0 ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, count,
        kBufferSize, kBufferSize, 0, descriptor->attributes());
    if (pipe == INVALID_HANDLE_VALUE) {
      failed = "create pipe: " + win::system_error_text(GetLastError());
      break;
    }
    auto instance = std::make_unique<Instance>(pipe);
    if (instance->event() == nullptr) {
      failed = "create event: " + win::system_error_text(GetLastError());
    }
    instances.push_back(std::move(instance));
  }
  if (failed) return std::unexpected(*failed);
  return Server(service_path, stop, ops, log, options, std::move(instances),
                std::move(operation_done))
      .run();
}

void wake_pipe(const std::wstring& name) {
  UniqueHandle pipe(CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
}

}  // namespace tovrin::service
