// The host's own plug-ins: events (listen/unlisten), window actions and the page's language.

#include <fmt/format.h>

#include <atomic>
#include <filesystem>

#include "host.hpp"
#include "portable/dialog_language.hpp"

namespace tovrin::webhost::detail {
namespace {

const base::Json* member(const base::Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

std::string bad_arg(std::string_view plugin, std::string_view command, std::string_view key) {
  return fmt::format("invalid args `{}` for command `plugin:{}|{}`", key, plugin, command);
}

// The bridge keeps the page's handlers; the host only hands out listener ids and checks the
// arguments, so a page learns at once when it listens wrongly.
class EventPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }

  void grant(Capability& capability) const override {
    for (const char* command : {"listen", "unlisten"}) {
      capability.commands.push_back(fmt::format("plugin:event|{}", command));
    }
  }

  bool handle(App&, Invocation& call) override {
    const auto* event = member(call.args, "event");
    if (call.command == "listen") {
      const auto* handler = member(call.args, "handler");
      if (!event || !event->is_string() || event->get<std::string>().empty()) {
        call.resolver.reject(bad_arg(name(), call.command, "event"));
      } else if (!handler || !handler->is_number_integer()) {
        call.resolver.reject(bad_arg(name(), call.command, "handler"));
      } else {
        call.resolver.resolve(next_id_.fetch_add(1));
      }
      return true;
    }
    if (call.command == "unlisten") {
      const auto* id = member(call.args, "eventId");
      if (!event || !event->is_string()) {
        call.resolver.reject(bad_arg(name(), call.command, "event"));
      } else if (!id || !id->is_number_integer()) {
        call.resolver.reject(bad_arg(name(), call.command, "eventId"));
      } else {
        call.resolver.resolve(nullptr);
      }
      return true;
    }
    return false;
  }

 private:
  std::atomic<std::uint64_t> next_id_{1};
};

// The window commands the page's title bar uses; nothing else of a window is the page's to change.
constexpr std::string_view kWindowCommands[] = {
    "minimize",     "toggle_maximize", "internal_toggle_maximize", "close", "start_dragging",
    "is_maximized", "set_language"};

class WindowPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }

  void grant(Capability& capability) const override {
    for (auto command : kWindowCommands) {
      capability.commands.push_back(fmt::format("plugin:window|{}", command));
    }
  }

  bool handle(App& app, Invocation& call) override {
    if (call.command == "set_language") {
      set_language(app, call);
      return true;
    }
    static constexpr auto& kCommands = kWindowCommands;
    bool known = false;
    for (auto c : kCommands) known = known || c == call.command;
    if (!known) return false;

    // The target window: {label} when given, else the caller's own.
    std::string label = call.window;
    if (const auto* l = member(call.args, "label")) {
      if (!l->is_string()) {
        call.resolver.reject(bad_arg(name(), call.command, "label"));
        return true;
      }
      label = l->get<std::string>();
    }
    auto window = app.window(label);
    if (!window) {
      call.resolver.reject(fmt::format("window not found: {}", label));
      return true;
    }
    if (call.command == "is_maximized") {
      call.resolver.resolve(window->is_maximized());
      return true;
    }
    if (call.command == "minimize") {
      window->minimize();
    } else if (call.command == "toggle_maximize") {
      window->toggle_maximize();
    } else if (call.command == "internal_toggle_maximize") {
      // The drag region's double click; a window that cannot be resized stays as it is.
      const auto* config = [&]() -> const WindowConfig* {
        for (const auto& w : app.context().windows) {
          if (w.label == label) return &w;
        }
        return nullptr;
      }();
      if (config && config->resizable) window->toggle_maximize();
    } else if (call.command == "close") {
      window->close();
    } else if (call.command == "start_dragging") {
      window->start_dragging();
    }
    call.resolver.resolve(nullptr);
    return true;
  }

 private:
  // The page's language, kept for the host's own dialogs at the next start: they then speak the
  // language the user chose in the app rather than only the system's.
  void set_language(App& app, Invocation& call) {
    const auto* tag = member(call.args, "language");
    const auto language =
        tag && tag->is_string() ? language_named(tag->get<std::string>()) : std::nullopt;
    if (!language) {
      call.resolver.reject(bad_arg(name(), call.command, "language"));
      return;
    }
    const auto dir = app.app_data_dir();
    if (!dir) {
      call.resolver.reject(dir.error());
      return;
    }
    if (auto saved = save_page_language(*dir, *language); !saved) {
      call.resolver.reject(saved.error());
      return;
    }
    call.resolver.resolve(nullptr);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_event_plugin() {
  return std::make_unique<EventPlugin>();
}
std::unique_ptr<Plugin> make_window_plugin() {
  return std::make_unique<WindowPlugin>();
}

}  // namespace tovrin::webhost::detail
