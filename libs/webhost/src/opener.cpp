/*
 * Lets the page open addresses outside the app through one launch function, which is
 * open_with_system unless the options give another. That function serves both the open_url
 * command, whose url is checked against the scope this plugin grants, and links the page opens
 * itself.
 */
#include <tovrin/webhost/plugins.hpp>

#include "tovrin/base/result.hpp"

namespace tovrin::webhost {

namespace {

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(OpenerOptions options)
      : launch_(std::move(options.launch)), scope_(std::move(options.scope)) {
    if (!launch_) launch_ = open_with_system;
  }

  std::string_view name() const override { return "opener"; }

  void grant(Capability& capability) const override {
    capability.commands.push_back("plugin:opener|open_url");
    // Sets the scope that the permission check reads for open_url, replacing any scope already in
    // the capability.
    capability.opener_scope = scope_;
  }

  std::expected<void, std::string> setup(App& app) override {
    app.set_external_opener([launch = launch_](const std::string& url) {
      // A failure to open a link is dropped, whereas an open_url failure rejects the call.
      base::ignore_error(launch(url), "a link the page opens has no one to tell of a failure");
    });
    return {};
  }

  bool handle(App&, Invocation& call) override {
    if (call.command != "open_url") return false;
    // The permission gate has checked "url" against the opener's scope.
    const auto it = call.args.is_object() ? call.args.find("url") : call.args.end();
    if (!call.args.is_object() || it == call.args.end() || !it->is_string()) {
      call.resolver.reject("invalid args `url` for command `plugin:opener|open_url`");
      return true;
    }
    // The launch runs on the calling thread, unlike the notification plugin's jobs.
    if (auto r = launch_(it->get<std::string>()); !r) {
      call.resolver.reject(r.error());
    } else {
      call.resolver.resolve(nullptr);
    }
    return true;
  }

 private:
  std::function<std::expected<void, std::string>(const std::string&)> launch_;
  std::vector<std::string> scope_;
};

}  // namespace

std::unique_ptr<Plugin> opener_plugin(OpenerOptions options) {
  return std::make_unique<OpenerPlugin>(std::move(options));
}

}  // namespace tovrin::webhost
