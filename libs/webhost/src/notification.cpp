#include <fmt/format.h>

#include <tovrin/webhost/plugins.hpp>

#ifdef _WIN32
#include "tovrin/win/text.hpp"
#include "windows/notification_area.hpp"
#else
#include <gio/gio.h>
#endif

namespace tovrin::webhost {
namespace {

constexpr const char* kUnavailable = "desktop notifications are not available";

#ifndef _WIN32
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

struct Bus {
  GDBusConnection* connection = nullptr;
  ~Bus() {
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
  }
};

std::string take_error(GError* error) {
  std::string text;
  if (g_dbus_error_is_remote_error(error)) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    if (remote && std::string_view(remote) == "org.freedesktop.DBus.Error.ServiceUnknown") {
      text = "no notification service is running";
    }
    g_free(remote);
  }
  if (text.empty()) text = error->message;
  g_error_free(error);
  return text;
}

// A private connection to the session bus per request: notifications are rare, and this never
// starts a bus of its own (no X11 autolaunch) nor keeps one from an earlier environment.
[[nodiscard]] std::expected<void, std::string> connect(Bus& bus) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) return std::unexpected(fmt::format("no session bus ({})", take_error(error)));
  if (g_str_has_prefix(address, "autolaunch:")) {
    g_free(address);
    return std::unexpected(std::string("no session bus"));
  }
  bus.connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!bus.connection) {
    return std::unexpected(fmt::format("no session bus ({})", take_error(error)));
  }
  return {};
}

[[nodiscard]] std::expected<GVariant*, std::string> call(const Bus& bus, const char* method,
                                                         GVariant* params,
                                                         const GVariantType* reply) {
  GError* error = nullptr;
  GVariant* result =
      g_dbus_connection_call_sync(bus.connection, kService, kPath, kService, method, params, reply,
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!result) return std::unexpected(take_error(error));
  return result;
}
#endif

}  // namespace

bool desktop_notifications_available() {
#ifdef _WIN32
  return detail::notification_area_present();
#else
  Bus bus;
  if (!connect(bus)) return false;
  auto r = call(bus, "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"));
  if (!r) return false;
  g_variant_unref(*r);
  return true;
#endif
}

std::expected<void, std::string> send_desktop_notification(const std::string& app_name,
                                                           const std::string& title,
                                                           const std::string& body) {
#ifdef _WIN32
  detail::Balloon balloon{win::to_wide(app_name), win::to_wide(title), win::to_wide(body)};
  auto shown = detail::show_balloon(balloon, [](DWORD message, NOTIFYICONDATAW* data) {
    return Shell_NotifyIconW(message, data);
  });
  if (!shown) return std::unexpected(fmt::format("{}: {}", kUnavailable, shown.error()));
  return {};
#else
  Bus bus;
  if (auto c = connect(bus); !c)
    return std::unexpected(fmt::format("{}: {}", kUnavailable, c.error()));
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  GVariant* params = g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", title.c_str(),
                                   body.c_str(), &actions, &hints, -1);
  auto r = call(bus, "Notify", params, G_VARIANT_TYPE("(u)"));
  if (!r) return std::unexpected(fmt::format("{}: {}", kUnavailable, r.error()));
  g_variant_unref(*r);
  return {};
#endif
}

namespace {

class NotificationPlugin final : public Plugin {
 public:
  explicit NotificationPlugin(NotificationOptions options) : options_(std::move(options)) {}

  std::string_view name() const override { return "notification"; }

  std::expected<void, std::string> setup(App& app) override {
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
