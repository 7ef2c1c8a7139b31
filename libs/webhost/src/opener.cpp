#include <fmt/format.h>

#include <tovrin/webhost/plugins.hpp>

#include "tovrin/base/result.hpp"

#ifdef _WIN32
#include "tovrin/win/text.hpp"  // <windows.h> first

#include <shellapi.h>
#else
#include <gio/gio.h>
#endif

namespace tovrin::webhost {

std::expected<void, std::string> open_with_system(const std::string& url) {
#ifdef _WIN32
  const auto wide = win::to_wide(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return std::unexpected(fmt::format("could not open {}: error {}", url, result));
  return {};
#else
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string text = fmt::format("could not open {}: {}", url, error->message);
    g_error_free(error);
    return std::unexpected(text);
  }
  return {};
#endif
}

namespace {

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(OpenerOptions options) : launch_(std::move(options.launch)) {
    if (!launch_) launch_ = open_with_system;
  }

  std::string_view name() const override { return "opener"; }

  std::expected<void, std::string> setup(App& app) override {
    app.set_external_opener([launch = launch_](const std::string& url) {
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
    if (auto r = launch_(it->get<std::string>()); !r) {
      call.resolver.reject(r.error());
    } else {
      call.resolver.resolve(nullptr);
    }
    return true;
  }

 private:
  std::function<std::expected<void, std::string>(const std::string&)> launch_;
};

}  // namespace

std::unique_ptr<Plugin> opener_plugin(OpenerOptions options) {
  return std::make_unique<OpenerPlugin>(std::move(options));
}

}  // namespace tovrin::webhost
