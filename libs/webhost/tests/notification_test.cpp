// Desktop notifications against a private session bus with a stand-in notification service.

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <mutex>
#include <thread>

#include <tovrin/webhost/headless.hpp>
#include <tovrin/webhost/plugins.hpp>

#include "tovrin/testing/test_env.hpp"

namespace tovrin::webhost {
namespace {

using base::Json;
using test_support::ScopedEnv;

// A dbus-daemon of our own, for as long as the object lives.
class PrivateBus {
 public:
  // Runs a session-type dbus-daemon in the foreground and reads its first output line as the
  // address. If the spawn fails, the address stays empty, which the test asserts against.
  PrivateBus() {
    const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    GError* error = nullptr;
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                  nullptr, nullptr, &pid_, nullptr, &out, nullptr, &error)) {
      ADD_FAILURE() << "dbus-daemon: " << error->message;
      g_error_free(error);
      return;
    }
    // The daemon prints its address once it listens.
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    close(out);
    address_ = line;
  }
  // Sends SIGTERM to the daemon and releases its pid.
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      g_spawn_close_pid(pid_);
    }
  }
  const std::string& address() const { return address_; }

 private:
  GPid pid_ = 0;
  std::string address_;
};

// org.freedesktop.Notifications on its own thread and main context; records what it was sent.
class FakeNotificationService {
 public:
  // Blocks until serve has claimed the bus name, or has given up on connecting, so calls made
  // right after construction find the service.
  explicit FakeNotificationService(const std::string& address) {
    test_support::Latch ready(1);
    thread_ = std::thread([this, address, &ready] { serve(address, ready); });
    ready.wait();
  }
  // Quits the service's loop from the test thread. serve then closes the connection and frees its
  // objects before join returns.
  ~FakeNotificationService() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  // Returns a copy taken under the lock, because Notify records on the service thread.
  std::vector<std::string> received() {
    std::lock_guard lock(mu_);
    return received_;
  }

 private:
  // Runs on the service thread. It makes a fresh main context the thread default so D-Bus
  // callbacks are dispatched here, connects to the given bus and exports the object. It then
  // claims the well-known name and runs the loop until the destructor quits it.
  void serve(const std::string& address, test_support::Latch& ready) {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      ready.count_down();
      return;
    }
    // Introspection data for Notify and GetServerInformation, with the argument types that the
    // vtable unpacks and returns.
    static const char* kXml =
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
        "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
        "<method name='GetServerInformation'><arg type='s' direction='out'/>"
        "<arg type='s' direction='out'/><arg type='s' direction='out'/>"
        "<arg type='s' direction='out'/></method></interface></node>";
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
          auto* s = static_cast<FakeNotificationService*>(self);
          // Notify records app name, summary and body joined by | and answers with notification id
          // 1. Any other method is answered with four fixed server-information strings.
          if (std::string_view(method) == "Notify") {
            const gchar *app, *icon, *title, *body;
            guint32 replaces;
            // &s borrows strings from params without copying; the actions, hints and timeout are
            // skipped by passing null pointers.
            g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &title, &body,
                          nullptr, nullptr, nullptr);
            {
              std::lock_guard lock(s->mu_);
              s->received_.push_back(std::string(app) + "|" + title + "|" + body);
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
          } else {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "fake", "tovrin", "1", "1.2"));
          }
        },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    // Lives on serve's stack, which outlasts the name-acquired callback because the loop runs
    // inside this frame.
    struct Owned {
      test_support::Latch* ready;
    } owned{&ready};
    // The name-acquired callback releases the waiting constructor; no name-lost callback is given.
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer p) {
          static_cast<Owned*>(p)->ready->count_down();
        },
        nullptr, &owned, nullptr);
    g_main_loop_run(loop_);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(info);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::mutex mu_;
  std::vector<std::string> received_;
};

// A headless host with one window and the notification plugin; callers set
// DBUS_SESSION_BUS_ADDRESS before calling this.
std::unique_ptr<HeadlessHost> start_with_notifications() {
  Context context;
  context.product_name = "Tovrin";
  context.identifier = "com.tovrin.test";
  context.windows = {WindowConfig{.label = "main", .title = "t"}};
  Builder b;
  b.plugin(notification_plugin());
  auto host = HeadlessHost::start(std::move(b), std::move(context));
  if (!host) ADD_FAILURE() << host.error();
  return std::move(*host);
}

// The bus variable is set and the service owns its name before the host starts.
TEST(Notifications, ShownThroughTheSessionBusService) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  FakeNotificationService service(bus.address());

  auto host = start_with_notifications();
  EXPECT_EQ(host->invoke("plugin:notification|is_permission_granted").value, true);
  EXPECT_EQ(host->invoke("plugin:notification|request_permission").value, "granted");
  const auto sent =
      host->invoke("plugin:notification|notify",
                   {{"options", {{"title", "Tovrin"}, {"body", "2 problems found"}}}});
  EXPECT_TRUE(sent.ok) << sent.value;
  // The first field is the app name the plugin sends; then come title and body.
  EXPECT_EQ(service.received(), (std::vector<std::string>{"Tovrin|Tovrin|2 problems found"}));

  // A notify without a title, and a title not wrapped in options, are both rejected with the same
  // invalid-args message.
  EXPECT_EQ(host->invoke("plugin:notification|notify", {{"options", {{"body", "no title"}}}}).value,
            "invalid args `options` for command `plugin:notification|notify`");
  EXPECT_EQ(host->invoke("plugin:notification|notify", {{"title", "flat"}}).value,
            "invalid args `options` for command `plugin:notification|notify`");
}

// Two cases: a bus where nobody owns the notification name, and no reachable bus at all.
TEST(Notifications, RefusedClearlyWithoutAService) {
  {
    PrivateBus bus;  // a bus, but nobody serves notifications on it
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
    auto host = start_with_notifications();
    // Without a service, permission reads as not granted and a request is answered with denied
    // rather than failing.
    EXPECT_EQ(host->invoke("plugin:notification|is_permission_granted").value, false);
    EXPECT_EQ(host->invoke("plugin:notification|request_permission").value, "denied");
    const auto r = host->invoke("plugin:notification|notify", {{"options", {{"title", "t"}}}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value,
              "desktop notifications are not available: no notification service is running");
  }
  {
    // The socket path cannot exist, so connecting to the session bus itself fails.
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // Called directly, with no host involved.
    const auto r = send_desktop_notification("Tovrin", "t", "b");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("desktop notifications are not available: no session bus"))
        << r.error();
  }
}

}  // namespace
}  // namespace tovrin::webhost
