#include "startup.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "commands.hpp"
#include "instance_lock.hpp"
#include "router.hpp"
#include "tovrin/actions/journal.hpp"
#include "tovrin/webhost/folders.hpp"
#include "tovrin/webhost/plugins.hpp"

namespace tovrin::shell {

webhost::Context generated_context(webhost::AssetTable page,
                                   std::optional<std::filesystem::path> data_base) {
  webhost::Context c;
  c.product_name = "Tovrin";
  c.identifier = "com.tovrin.app";
  c.windows = {webhost::WindowConfig{.label = "main",
                                     .title = "Tovrin",
                                     .url = "index.html",
                                     .width = 1120,
                                     .height = 720,
                                     .min_width = 960,
                                     .min_height = 640,
                                     .decorations = false,
                                     .resizable = true,
                                     .visible = true,
                                     .zoom_hotkeys = false}};
  c.assets = page;
  c.data_base = std::move(data_base);
  return c;
}

bool started_minimized(const std::vector<std::string>& args) {
  return std::ranges::find(args, kMinimizedArg) != args.end();
}

void setup_hook(webhost::App& app, const ShellOptions& options) {
  // The window was made minimized already (run() asks for it); a host that could not is asked now.
  if (started_minimized(options.args)) {
    if (auto window = app.window("main")) window->minimize();
  }

  std::optional<std::filesystem::path> app_data;
  if (options.own_app_data) {
    if (auto folder = app.app_data_dir()) app_data = std::move(*folder);
  }
  auto made = options.make_platform(app_data);
  if (!made) {
    // run() makes the platform before any window; only a start without run() gets here.
    std::fprintf(stderr, "tovrin: %s\n", made.error().c_str());
    app.exit(1);
    return;
  }
  PlatformChoice choice = std::move(*made);

  std::shared_ptr<GuardedJournal> journal;
  if (app_data) {
    if (auto opened = actions::open_journal(*app_data)) {
      // Before any command can run: nothing else touches the journal meanwhile.
      recover_interrupted_fixes(*opened, *choice.platform);
      journal = std::make_shared<GuardedJournal>(std::move(*opened));
    }
  }
  app.manage(std::make_shared<AppState>(
      AppState{std::move(choice.platform), std::move(journal), choice.demo}));
}

webhost::Builder make_builder(const ShellOptions& options) {
  webhost::Builder builder;
  builder.plugin(webhost::opener_plugin())
      .plugin(webhost::notification_plugin())
      .plugin(webhost::autostart_plugin({.args = {std::string(kMinimizedArg)}}))
      .invoke_handler([clock = options.clock](webhost::App& app, webhost::Invocation& call) {
        return command_router(app, call, clock);
      })
      .setup([options](webhost::App& app) { setup_hook(app, options); });
  return builder;
}

void show_main_window(const webhost::App& app) {
  app.run_on_ui([app] {
    if (auto window = app.window("main")) {
      window->unminimize();
      window->set_focus();
    }
  });
}

int run(ShellOptions options, webhost::AssetTable page,
        const std::function<std::unique_ptr<webhost::Backend>()>& make_backend) {
  auto context = generated_context(page, options.data_base);
  if (options.window_icon) context.default_window_icon = options.window_icon();
  // At log-in: made minimized, so it never takes the front or the keyboard while it loads.
  for (auto& window : context.windows) window.minimized = started_minimized(options.args);

  // Held until the loop has ended, so no second copy starts before this one is gone.
  std::optional<InstanceLock> lock;
  auto folders = webhost::resolve_folders(context);
  if (folders) {
    auto acquired = InstanceLock::acquire(folders->app_data);
    if (acquired) {
      lock = std::move(*acquired);
    } else if (acquired.error().held_elsewhere) {
      // The user wants the app: the copy that runs shows its window, and this one ends.
      if (InstanceLock::ask_to_show(folders->app_data)) return 0;
      std::fprintf(stderr, "tovrin: Tovrin is already running\n");
      return kExitAlreadyRunning;
    } else {
      // Start all the same, but as without the folder: nothing proves that no other copy works on
      // its journal, and two copies must never write one journal (nor roll back each other's
      // fixes).
      std::fprintf(stderr, "tovrin: %s; running without the journal\n",
                   acquired.error().text.c_str());
      options.own_app_data = false;
    }
  }

  // Made before the window, so a PC that cannot be used stops the start with its reason.
  std::optional<std::filesystem::path> app_data;
  if (folders && options.own_app_data) app_data = folders->app_data;
  auto made = options.make_platform(app_data);
  if (!made) {
    std::fprintf(stderr, "tovrin: %s\n", made.error().c_str());
    if (options.show_start_error) options.show_start_error(made.error());
    return 1;
  }
  options.make_platform = [choice = std::move(*made)](const auto&) { return choice; };

  auto builder = make_builder(options);
  if (lock) {
    builder.setup([options, &lock](webhost::App& handle) {
      setup_hook(handle, options);
      // Only now, with the window there and minimized if asked: a second start that came
      // meanwhile is served at once.
      lock->on_show_requested([handle] { show_main_window(handle); });
    });
  }
  auto app = builder.build(std::move(context), make_backend());
  if (!app) {
    std::fprintf(stderr, "tovrin: %s\n", app.error().c_str());
    return 1;
  }
  return app->run();
}

}  // namespace tovrin::shell
