/*
 * Implements a Backend with no real windows: each window is only flags and counters, and one loop
 * on the thread that calls run executes queued tasks one at a time. HeadlessHost::start builds the
 * application around this backend and runs it on its own thread. Test threads then send page
 * messages, read what the host delivered to each window, and run inspections on the UI thread
 * through enqueue. Deliveries are recorded per window label under page_mu_, which is separate from
 * the task lock mu_, and page_cv_ wakes anyone waiting on them. The loop ends on quit or when the
 * last window closes; after that, enqueue refuses work and on_ui runs its function directly on the
 * caller.
 */
#include <tovrin/webhost/headless.hpp>

#include <deque>
#include <map>

#include <tovrin/base/json.hpp>
#include <tovrin/webhost/permissions.hpp>

#include "tovrin/base/result.hpp"

namespace tovrin::webhost {

// Windows that are only state, and a loop of tasks on the UI thread.
class HeadlessBackend final : public Backend {
 public:
  // Window state that tests read back; close() goes through the owner, so the window leaves the
  // backend's map.
  class Win final : public BackendWindow {
   public:
    Win(HeadlessBackend& owner, std::string label, int w, int h)
        : owner_(owner), label_(std::move(label)), width_(w), height_(h) {}
    void minimize() override { minimized_ = true; }
    void unminimize() override { minimized_ = false; }
    void maximize() override { maximized_ = true; }
    void unmaximize() override { maximized_ = false; }
    void close() override { owner_.close_window(label_); }
    // Focusing also restores a minimized window, and focused_ counts the calls rather than holding
    // a flag.
    void set_focus() override {
      minimized_ = false;
      ++focused_;
    }
    void start_dragging() override { ++drags_; }
    bool is_minimized() const override { return minimized_; }
    bool is_maximized() const override { return maximized_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    HeadlessBackend& owner_;
    std::string label_;
    bool minimized_ = false;
    bool maximized_ = false;
    int width_;
    int height_;
    // drags_ and focused_ only count calls, so tests can read them through window_state.
    int drags_ = 0;
    int focused_ = 0;
  };

  std::string origin() const override { return std::string(kSchemeOrigin); }

  // Builds one Win per configured window, minimizing those configured as minimized, before
  // windows_created runs the setup hook, so the hook already sees them.
  int run(BackendHost& host) override {
    host_ = &host;
    for (const auto& w : host.context().windows) {
      auto win = std::make_unique<Win>(*this, w.label, w.width, w.height);
      if (w.minimized) win->minimize();
      windows_.emplace(w.label, std::move(win));
    }
    host.windows_created();
    for (;;) {
      std::move_only_function<void()> task;
      {
        std::unique_lock lock(mu_);
        // A quit wins over queued tasks: the loop breaks at once, and whatever is still queued is
        // cleared below.
        cv_.wait(lock, [&] { return !tasks_.empty() || quit_; });
        if (quit_) break;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
      // Any task may close the last window, and that ends the loop just like quit; the exit code
      // stays 0 unless quit set it.
      if (windows_.empty()) break;
    }
    std::lock_guard lock(mu_);
    // What the test queued after the end is dropped with the loop.
    tasks_.clear();
    // From here enqueue returns false; send_text ignores that, and on_ui answers it by calling its
    // function on the caller's thread.
    ended_ = true;
    return exit_code_;
  }

  // Host::post calls this only for the first task of a batch, so one drain task empties everything
  // posted up to then.
  void wake() override {
    (void)enqueue([this] { host_->drain(); });
  }

  BackendWindow* window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void deliver(std::string_view label, const PageDelivery& delivery) override {
    // Deliveries to a label with no open window are not recorded, so a closed window's list stops
    // growing.
    if (!windows_.contains(std::string(label))) return;
    {
      std::lock_guard lock(page_mu_);
      pages_[std::string(label)].push_back(delivery);
    }
    // Wakes every wait_page caller, so each one re-checks its predicate against the longer list.
    page_cv_.notify_all();
  }

  // The flag is set under mu_, so the loop's wait cannot miss it; run returns this code.
  void quit(int code) override {
    std::lock_guard lock(mu_);
    exit_code_ = code;
    quit_ = true;
    cv_.notify_all();
  }

  // Any thread: runs `task` on the UI thread; false once the loop has ended.
  bool enqueue(std::move_only_function<void()> task) {
    std::lock_guard lock(mu_);
    if (ended_) return false;
    tasks_.push_back(std::move(task));
    cv_.notify_all();
    return true;
  }

  // Destroys the window; the loop checks for an empty map after every task.
  void close_window(const std::string& label) { windows_.erase(label); }

  BackendHost* host_ = nullptr;
  std::map<std::string, std::unique_ptr<Win>, std::less<>> windows_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::move_only_function<void()>> tasks_;
  bool quit_ = false;
  bool ended_ = false;
  int exit_code_ = 0;

  mutable std::mutex page_mu_;
  std::condition_variable page_cv_;
  // std::less<> lets page() and wait_page look up a string_view label without building a string.
  std::map<std::string, std::vector<PageDelivery>, std::less<>> pages_;
};

std::expected<std::unique_ptr<HeadlessHost>, std::string> HeadlessHost::start(Builder builder,
                                                                              Context context,
                                                                              bool wait_for_setup) {
  auto backend = std::make_unique<HeadlessBackend>();
  // The raw pointer stays usable after ownership moves into the application, and the host object
  // reaches the backend's queue and page record through it.
  auto* raw = backend.get();
  TOVRIN_TRY(built, builder.build(std::move(context), std::move(backend)));

  std::unique_ptr<HeadlessHost> host(new HeadlessHost());
  host->backend_ = raw;
  host->application_ = std::make_unique<Application>(std::move(*built));
  host->app_ = host->application_->handle();

  // Returns once the setup hook has run: the first task of the loop proves it (or the loop's end,
  // when the hook closed the window).
  HeadlessHost* self = host.get();
  // Queued before the UI thread starts, so it is the loop's first task and runs only after
  // windows_created has returned.
  raw->enqueue([self] {
    std::lock_guard lock(self->mu_);
    self->started_ = true;
    self->cv_.notify_all();
  });
  // exited_ and exit_code_ are set together under mu_, so wait_exit and the setup wait below see
  // both.
  host->ui_ = std::thread([self] {
    const int code = self->application_->run();
    std::lock_guard lock(self->mu_);
    self->exited_ = true;
    self->exit_code_ = code;
    self->cv_.notify_all();
  });
  if (wait_for_setup) {
    std::unique_lock lock(self->mu_);
    self->cv_.wait(lock, [&] { return self->started_ || self->exited_; });
  }
  return host;
}

HeadlessHost::~HeadlessHost() {
  // quit makes the loop break even with tasks pending; the join then waits for the application's
  // run to return.
  backend_->quit(0);
  if (ui_.joinable()) ui_.join();
}

std::uint64_t HeadlessHost::send(std::string_view command, base::Json args) {
  return send_from(Sender{"main", true, std::string(kSchemeOrigin)}, command, std::move(args));
}

std::uint64_t HeadlessHost::send_from(const Sender& sender, std::string_view command,
                                      base::Json args) {
  std::uint64_t id;
  {
    std::lock_guard lock(mu_);
    // Ids come from next_id_ under mu_, so calls sent from several threads never share one.
    id = next_id_++;
  }
  // Same shape that the host's dispatch reads: an unsigned id, a string cmd and args.
  base::Json msg{{"id", id}, {"cmd", std::string(command)}, {"args", std::move(args)}};
  send_text(sender, msg.dump());
  return id;
}

void HeadlessHost::send_text(const Sender& sender, std::string text) {
  // The text reaches page_message on the UI thread in sending order; once the loop has ended, the
  // message is dropped and its id never gets a reply.
  auto* b = backend_;
  (void)backend_->enqueue(
      [b, sender, text = std::move(text)] { b->host_->page_message(sender, text); });
}

// Blocks with no time limit until the window's record holds a reply with this call id; the scan
// restarts on every new delivery.
HeadlessHost::Reply HeadlessHost::wait_reply(std::uint64_t id, std::string_view label) {
  Reply reply;
  wait_page(
      [&](const std::vector<PageDelivery>& page) {
        for (const auto& d : page) {
          if (d.kind == PageDelivery::Kind::reply && d.call_id == id) {
            reply = Reply{d.ok, d.value};
            return true;
          }
        }
        return false;
      },
      label);
  return reply;
}

HeadlessHost::Reply HeadlessHost::invoke(std::string_view command, base::Json args) {
  return wait_reply(send(command, std::move(args)));
}

// Returns a copy taken under page_mu_, or an empty list for a label that never received anything.
std::vector<PageDelivery> HeadlessHost::page(std::string_view label) const {
  std::lock_guard lock(backend_->page_mu_);
  auto it = backend_->pages_.find(label);
  return it == backend_->pages_.end() ? std::vector<PageDelivery>{} : it->second;
}

std::vector<PageDelivery> HeadlessHost::wait_page(
    const std::function<bool(const std::vector<PageDelivery>&)>& pred, std::string_view label) {
  std::unique_lock lock(backend_->page_mu_);
  // Handed to pred when the label has no list yet.
  static const std::vector<PageDelivery> kEmpty;
  auto current = [&]() -> const std::vector<PageDelivery>& {
    auto it = backend_->pages_.find(label);
    return it == backend_->pages_.end() ? kEmpty : it->second;
  };
  // pred runs while page_mu_ is held, so it must not call page() or anything that delivers, or it
  // would lock the same mutex again.
  backend_->page_cv_.wait(lock, [&] { return pred(current()); });
  return current();
}

namespace {

// Runs `fn` on the UI thread after everything queued before, and waits for it.
template <class Fn>
auto on_ui(HeadlessBackend& b, Fn fn) {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  // fn's result type must be default-constructible; the locals can be captured by reference
  // because this call waits until the task has run.
  decltype(fn()) result{};
  const bool queued = b.enqueue([&] {
    auto r = fn();
    std::lock_guard lock(mu);
    result = std::move(r);
    done = true;
    cv.notify_all();
  });
  // After the loop's end there is no UI thread left to race with.
  if (!queued) return fn();
  std::unique_lock lock(mu);
  cv.wait(lock, [&] { return done; });
  return result;
}

}  // namespace

HeadlessHost::WindowState HeadlessHost::window_state(std::string_view label) {
  return on_ui(*backend_, [&] {
    WindowState s;
    // An unknown label leaves WindowState default-built; the static_cast holds because this
    // backend only ever stores Win objects.
    if (auto* w = static_cast<HeadlessBackend::Win*>(backend_->window(label))) {
      s = {true, w->minimized_, w->maximized_, w->width_, w->height_, w->drags_, w->focused_};
    }
    return s;
  });
}

bool HeadlessHost::navigate(std::string_view url, std::string_view label) {
  return on_ui(*backend_, [&] {
    // Same-origin navigation is allowed; anything else is refused and reported to the host if the
    // window exists, and the host hands http and https addresses to its external opener.
    if (origin_of(url) == kSchemeOrigin) return true;
    if (backend_->window(label)) backend_->host_->navigation_refused(label, url);
    return false;
  });
}

void HeadlessHost::resize(int width, int height, std::string_view label) {
  on_ui(*backend_, [&] {
    if (auto* w = static_cast<HeadlessBackend::Win*>(backend_->window(label))) {
      w->width_ = width;
      w->height_ = height;
      // The host turns this into a window-resized event posted to every window.
      backend_->host_->window_resized(label, width, height);
    }
    // on_ui needs a value to return.
    return 0;
  });
}

int HeadlessHost::wait_exit() {
  std::unique_lock lock(mu_);
  // Waits for the application's run to return on the UI thread; with no quit and windows still
  // open, it waits indefinitely.
  cv_.wait(lock, [&] { return exited_; });
  return exit_code_;
}

}  // namespace tovrin::webhost
