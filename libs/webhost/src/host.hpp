#pragma once

// The host core shared by every backend: command dispatch behind the permission gate, the ordered
// queue onto the UI thread, the state registry and the plug-ins.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <tovrin/webhost/app.hpp>
#include <tovrin/webhost/backend.hpp>

namespace tovrin::webhost::detail {

// The host's own plug-ins, set up before the application's: event and window.
std::unique_ptr<Plugin> make_event_plugin();
std::unique_ptr<Plugin> make_window_plugin();

class Host final : public BackendHost, public std::enable_shared_from_this<Host> {
 public:
  Host(Context context, std::vector<std::unique_ptr<Plugin>> plugins, CommandHandler handler,
       SetupHook hook);
  ~Host() override;

  [[nodiscard]] std::expected<void, std::string> setup_plugins();
  int run(Backend& backend);

  // BackendHost
  const Context& context() const override { return context_; }
  void windows_created() override;
  void page_message(const Sender& sender, std::string_view text) override;
  void drain() override;
  void window_resized(std::string_view label, int width, int height) override;
  void navigation_refused(std::string_view label, std::string_view url) override;

  // Any thread. Tasks posted after run() ended are dropped.
  void post(std::move_only_function<void()> task);
  void emit(std::string_view name, base::OrderedJson payload);
  void reply(std::string window, std::uint64_t id, bool ok, base::OrderedJson value);

  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }
  // UI thread only; null outside run().
  Backend* backend() const { return backend_; }
  BackendWindow* window(std::string_view label) const;

  bool manage(std::type_index type, std::shared_ptr<void> value);
  std::shared_ptr<void> state(std::type_index type) const;
  void set_external_opener(std::function<void(const std::string&)> open);

 private:
  void dispatch(const Sender& sender, std::string_view text);
  App app() { return App(shared_from_this()); }

  Context context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;  // the host's own first, then the application's
  Capability capability_;                         // what the registered plug-ins grant
  CommandHandler handler_;
  SetupHook hook_;

  // UI thread only.
  Backend* backend_ = nullptr;
  std::thread::id ui_thread_;
  bool ready_ = false;
  struct Pending {
    Sender sender;
    std::string text;
  };
  std::vector<Pending> pending_;

  // The ordered queue. `queue_mu_` is never held across a call into the backend.
  std::mutex queue_mu_;
  std::deque<std::move_only_function<void()>> queue_;
  bool wake_pending_ = false;
  bool closed_ = false;
  // Guards the backend pointer that other threads use to wake the UI thread; held only for the
  // wake call.
  std::mutex waker_mu_;
  Backend* waker_ = nullptr;

  mutable std::mutex state_mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  std::function<void(const std::string&)> external_opener_;
};

}  // namespace tovrin::webhost::detail
