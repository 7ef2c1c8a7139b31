/*
 * Offers the page three notification commands and answers each one on a background job started
 * with app.spawn. grant lists the commands under the plugin's prefix, and setup fills in the app
 * name. handle is given the bare command name; it moves the call's resolver into a job, which
 * settles it once the notification service has answered. setup must run before any notify call,
 * because the job reads the app name without checking it.
 */
#include <tovrin/webhost/plugins.hpp>

namespace tovrin::webhost {

namespace {

class NotificationPlugin final : public Plugin {
 public:
  explicit NotificationPlugin(NotificationOptions options) : options_(std::move(options)) {}

  std::string_view name() const override { return "notification"; }

  void grant(Capability& capability) const override {
    for (const char* command : {"is_permission_granted", "request_permission", "notify"}) {
      capability.commands.push_back(std::string("plugin:notification|") + command);
    }
  }

  std::expected<void, std::string> setup(App& app) override {
    // A name the caller gave is kept; only an unset one falls back to the product name.
    if (!options_.app_name) options_.app_name = app.context().product_name;
    return {};
  }

  // Each answer needs a session-bus round trip, so it runs as a job, off the UI thread.
  bool handle(App& app, Invocation& call) override {
    if (call.command == "is_permission_granted") {
      app.spawn([r = std::move(call.resolver)]() mutable {
        r.resolve(desktop_notifications_available());
      });
      return true;
    }
    if (call.command == "request_permission") {
      app.spawn([r = std::move(call.resolver)]() mutable {
        // The user is not asked anything; the answer only says whether notifications can be shown
        // now.
        r.resolve(desktop_notifications_available() ? "granted" : "denied");
      });
      return true;
    }
    if (call.command == "notify") {
      const base::Json* options = nullptr;
      if (call.args.is_object()) {
        auto it = call.args.find("options");
        if (it != call.args.end() && it->is_object()) options = &*it;
      }
      // Gives none when there is no options object or the value is not a string. Gives an empty
      // string when the key is missing or null, so body may be left out but title must not be
      // empty.
      auto text = [&](const char* key) -> std::optional<std::string> {
        if (!options) return std::nullopt;
        auto it = options->find(key);
        if (it == options->end() || it->is_null()) return std::string();
        if (!it->is_string()) return std::nullopt;
        return it->get<std::string>();
      };
      auto title = text("title");
      auto body = text("body");
      if (!options || !title || !body || title->empty()) {
        call.resolver.reject("invalid args `options` for command `plugin:notification|notify`");
        return true;
      }
      // The texts are captured by value because the job runs after handle has returned.
      app.spawn([r = std::move(call.resolver), app_name = *options_.app_name, title = *title,
                 body = *body]() mutable {
        if (auto sent = send_desktop_notification(app_name, title, body); !sent) {
          r.reject(sent.error());
        } else {
          r.resolve(nullptr);
        }
      });
      return true;
    }
    return false;
  }

 private:
  NotificationOptions options_;
};

}  // namespace

std::unique_ptr<Plugin> notification_plugin(NotificationOptions options) {
  return std::make_unique<NotificationPlugin>(std::move(options));
}

}  // namespace tovrin::webhost
