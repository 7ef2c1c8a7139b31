#pragma once

// The interface between the host and a window system. One file per backend implements it
// (gtk/, headless/, windows/); the application never sees it beyond passing a backend to
// Builder::build.

#include <cstdint>
#include <string>
#include <string_view>

#include <tovrin/base/json.hpp>
#include <tovrin/webhost/context.hpp>
#include <tovrin/webhost/permissions.hpp>

namespace tovrin::webhost {

// What the host hands a page: an event for every listener of that name, or one call's answer.
struct PageDelivery {
  enum class Kind { event, reply };
  Kind kind = Kind::event;
  std::string event;          // event name (event)
  std::uint64_t call_id = 0;  // the page's call id (reply)
  bool ok = false;            // resolved, or rejected (reply)
  base::OrderedJson value;    // payload, result, or the rejection text as a JSON string
};

// The host side that a backend calls. All calls on the UI thread.
class BackendHost {
 public:
  virtual ~BackendHost() = default;
  virtual const Context& context() const = 0;
  // The configured windows exist: runs the setup hook, then serves what the pages sent meanwhile.
  virtual void windows_created() = 0;
  // One message a page's bridge posted, JSON text {"id", "cmd", "args"}.
  virtual void page_message(const Sender& sender, std::string_view text) = 0;
  // Runs everything queued for the UI thread; the answer to Backend::wake().
  virtual void drain() = 0;
  virtual void window_resized(std::string_view label, int width, int height) = 0;
  // The window was asked to navigate to `url` at another origin and refused; http(s) addresses go
  // to the external opener.
  virtual void navigation_refused(std::string_view label, std::string_view url) = 0;
};

// One window as a backend keeps it. UI thread.
class BackendWindow {
 public:
  virtual ~BackendWindow() = default;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void close() = 0;
  // Brings the window to the front (restored when minimized) with the keyboard in its page.
  virtual void set_focus() = 0;
  // Moves the window with the pointer from the press that is going on.
  virtual void start_dragging() = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

// The page's origin for each way of serving it: a scheme of ours, which WebKitGTK serves (and the
// headless backend stands in for), and intercepted http on a .localhost host, which WebView2 hands
// to the host's resource handler.
inline constexpr std::string_view kSchemeOrigin = "tovrin://localhost";
inline constexpr std::string_view kHttpOrigin = "http://tovrin.localhost";

class Backend {
 public:
  virtual ~Backend() = default;
  // The origin the page is served from: kSchemeOrigin (GTK, headless) or kHttpOrigin (Windows).
  virtual std::string origin() const = 0;
  // On the UI thread: creates the context's windows, calls host.windows_created(), runs the loop
  // until the last window closes (0) or quit(code).
  virtual int run(BackendHost& host) = 0;
  // Any thread: have host.drain() called on the UI thread soon (not from inside this call).
  virtual void wake() = 0;
  // UI thread.
  virtual BackendWindow* window(std::string_view label) = 0;
  virtual void deliver(std::string_view label, const PageDelivery& delivery) = 0;
  // After a drain's deliveries: send what deliver() collected.
  virtual void flush() {}
  virtual void quit(int code) = 0;
};

}  // namespace tovrin::webhost
