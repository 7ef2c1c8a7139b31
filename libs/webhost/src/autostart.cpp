/*
 * Autostart plug-in: it grants three page commands and forwards each call to autostart_enable,
 * autostart_disable or autostart_is_enabled. Setup must run before handle, because it fills the
 * entry name from the context's product name when none was given, and handle uses that name
 * unchecked.
 */
#include <tovrin/webhost/plugins.hpp>

namespace tovrin::webhost {

namespace {

class AutostartPlugin final : public Plugin {
 public:
  explicit AutostartPlugin(AutostartOptions options) : options_(std::move(options)) {}

  std::string_view name() const override { return "autostart"; }

  void grant(Capability& capability) const override {
    // Each grant is the command with the "plugin:autostart|" prefix.
    for (const char* command : {"enable", "disable", "is_enabled"}) {
      capability.commands.push_back(std::string("plugin:autostart|") + command);
    }
  }

  std::expected<void, std::string> setup(App& app) override {
    if (!options_.name) options_.name = app.context().product_name;
    return {};
  }

  bool handle(App&, Invocation& call) override {
    if (call.command == "enable") {
      // Without a configured path, the running program's path is looked up again on each enable
      // call.
      auto exe = options_.executable
                     ? std::expected<std::filesystem::path, std::string>(*options_.executable)
                     : current_executable();
      if (!exe) {
        call.resolver.reject(exe.error());
        return true;
      }
      settle(call.resolver, autostart_enable({*options_.name, *exe, options_.args}));
      return true;
    }
    if (call.command == "disable") {
      settle(call.resolver, autostart_disable(*options_.name));
      return true;
    }
    if (call.command == "is_enabled") {
      auto r = autostart_is_enabled(*options_.name);
      if (r) {
        // is_enabled answers with the boolean itself.
        call.resolver.resolve(*r);
      } else {
        call.resolver.reject(r.error());
      }
      return true;
    }
    // Any other command is left unhandled and its resolver untouched.
    return false;
  }

 private:
  static void settle(Resolver& r, const std::expected<void, std::string>& result) {
    if (result) {
      // Success answers with JSON null.
      r.resolve(nullptr);
    } else {
      r.reject(result.error());
    }
  }

  AutostartOptions options_;
};

}  // namespace

std::unique_ptr<Plugin> autostart_plugin(AutostartOptions options) {
  return std::make_unique<AutostartPlugin>(std::move(options));
}

}  // namespace tovrin::webhost
