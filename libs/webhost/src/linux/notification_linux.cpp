// Desktop notifications on Linux: the session bus's notification service.
#include <fmt/format.h>
#include <gio/gio.h>

#include <tovrin/webhost/plugins.hpp>

namespace tovrin::webhost {
namespace {

// Prefix of every error that send_desktop_notification returns.
constexpr const char* kUnavailable = "desktop notifications are not available";
// Well-known bus name of the freedesktop notification service; call() also uses it as the
// interface name.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// Owns one private connection, which is closed and released when the request ends.
struct Bus {
  GDBusConnection* connection = nullptr;
  ~Bus() {
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
  }
};

// Takes ownership of error and frees it, so the caller must not touch it afterwards; a remote
// ServiceUnknown, meaning no process owns the service name, gets a plain message.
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
  // Looks up the session bus address without connecting to anything.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) return std::unexpected(fmt::format("no session bus ({})", take_error(error)));
  // An autolaunch: address would have gio start a bus, so it counts as no bus.
  if (g_str_has_prefix(address, "autolaunch:")) {
    g_free(address);
    return std::unexpected(std::string("no session bus"));
  }
  // AUTHENTICATION_CLIENT authenticates to the bus, and MESSAGE_BUS_CONNECTION sends Hello so that
  // services can be addressed by name.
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
  // Blocks for up to 5000 ms, and gio checks the reply against the given type; a floating params
  // is consumed by the call, and the caller owns the returned variant and must unref it.
  GVariant* result =
      g_dbus_connection_call_sync(bus.connection, kService, kPath, kService, method, params, reply,
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!result) return std::unexpected(take_error(error));
  return result;
}

}  // namespace

bool desktop_notifications_available() {
  Bus bus;
  if (!connect(bus)) return false;
  // GetServerInformation takes no arguments and answers four strings; any successful answer means
  // a service is running.
  auto r = call(bus, "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"));
  if (!r) return false;
  g_variant_unref(*r);
  return true;
}

std::expected<void, std::string> send_desktop_notification(const std::string& app_name,
                                                           const std::string& title,
                                                           const std::string& body) {
  Bus bus;
  if (auto c = connect(bus); !c)
    return std::unexpected(fmt::format("{}: {}", kUnavailable, c.error()));
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Notify arguments: app name, replaces-id 0 for a new notification, no icon, summary, body, no
  // actions, no hints, and timeout -1 for the server's default.
  GVariant* params = g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", title.c_str(),
                                   body.c_str(), &actions, &hints, -1);
  auto r = call(bus, "Notify", params, G_VARIANT_TYPE("(u)"));
  if (!r) return std::unexpected(fmt::format("{}: {}", kUnavailable, r.error()));
  // The reply holds the new notification's id, which is not kept.
  g_variant_unref(*r);
  return {};
}

}  // namespace tovrin::webhost
