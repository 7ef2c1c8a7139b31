#pragma once

// A backend without a window system, for tests: the application runs on its own UI thread with
// windows that are only state, and the test plays the page: it sends calls as the bridge would
// and reads, in order, everything the host delivered to each page.

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <tovrin/webhost/app.hpp>
#include <tovrin/webhost/backend.hpp>

namespace tovrin::webhost {

class HeadlessBackend;

class HeadlessHost {
 public:
  // Builds the application with a headless backend and starts it on its own UI thread; returns
  // once the setup hook has run (or at once, without `wait_for_setup`).
  [[nodiscard]] static std::expected<std::unique_ptr<HeadlessHost>, std::string> start(
      Builder builder, Context context, bool wait_for_setup = true);
  ~HeadlessHost();  // closes every window and joins the UI thread

  App app() const { return *app_; }

  // Sends one call as the bridge of `sender`'s page would; returns the call's id.
  std::uint64_t send(std::string_view command, base::Json args = base::Json::object());
  std::uint64_t send_from(const Sender& sender, std::string_view command, base::Json args);
  // Posts raw message text as a page would (for malformed messages).
  void send_text(const Sender& sender, std::string text);

  struct Reply {
    bool ok = false;
    base::OrderedJson value;  // result, or the rejection text as a JSON string; keys as sent
  };
  // Waits for the answer of call `id` on window `label`'s page.
  Reply wait_reply(std::uint64_t id, std::string_view label = "main");
  // send() and wait_reply().
  Reply invoke(std::string_view command, base::Json args = base::Json::object());

  // Everything delivered to window `label`'s page so far, in delivery order.
  std::vector<PageDelivery> page(std::string_view label = "main") const;
  // Waits until `pred` holds for the page's deliveries; returns them.
  std::vector<PageDelivery> wait_page(
      const std::function<bool(const std::vector<PageDelivery>&)>& pred,
      std::string_view label = "main");

  struct WindowState {
    bool exists = false;
    bool minimized = false;
    bool maximized = false;
    int width = 0;
    int height = 0;
    int drags = 0;
    int focused = 0;  // times it was brought to the front with the keyboard
  };
  // Read on the UI thread, in order after everything queued before this call.
  WindowState window_state(std::string_view label = "main");

  // Plays a navigation request of window `label` to `url`; answers whether it was allowed.
  bool navigate(std::string_view url, std::string_view label = "main");
  // Plays the user resizing window `label`.
  void resize(int width, int height, std::string_view label = "main");

  // Waits for the loop to end (last window closed or App::exit) and answers its exit code.
  int wait_exit();

 private:
  HeadlessHost() = default;
  std::optional<App> app_;
  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<Application> application_;
  std::thread ui_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool started_ = false;
  bool exited_ = false;
  int exit_code_ = 0;
  std::uint64_t next_id_ = 1;
};

}  // namespace tovrin::webhost
