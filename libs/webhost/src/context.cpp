/*
 * Provides the default capability and build_context. build_context runs the caller's context
 * factory on a separate pthread with an 8 MiB stack and waits for it to finish. A std::exception
 * thrown by the factory comes back as an error string.
 */
#include <tovrin/webhost/context.hpp>

#include <fmt/format.h>
#include <pthread.h>

#include <exception>
#include <optional>

namespace tovrin::webhost {

Capability default_capability() {
  // The default grants the "main" window the event, window, opener, autostart and notification
  // commands, with the same opener scope as OpenerOptions' default.
  return Capability{
      .windows = {"main"},
      .commands =
          {
              "plugin:event|listen",
              "plugin:event|unlisten",
              "plugin:window|minimize",
              "plugin:window|toggle_maximize",
              "plugin:window|internal_toggle_maximize",
              "plugin:window|close",
              "plugin:window|start_dragging",
              "plugin:window|is_maximized",
              "plugin:window|set_language",
              "plugin:opener|open_url",
              "plugin:autostart|enable",
              "plugin:autostart|disable",
              "plugin:autostart|is_enabled",
              "plugin:notification|is_permission_granted",
              "plugin:notification|request_permission",
              "plugin:notification|notify",
          },
      .opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"},
  };
}

namespace {

// Shared between the caller and the worker thread: the factory, and either its result or its error
// text.
struct ContextJob {
  std::function<Context()> make;
  std::optional<Context> result;
  std::string error;
};

void* run_context_job(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    // Only std::exception is caught; the message from what() goes into the error text.
    job->result = job->make();
  } catch (const std::exception& e) {
    job->error = fmt::format("the application context failed during creation: {}", e.what());
  }
  return nullptr;
}

}  // namespace

std::expected<Context, std::string> build_context(std::function<Context()> make) {
  constexpr std::size_t kStack = 8 * 1024 * 1024;
  // The job lives on the caller's stack; joining before reading it keeps it alive for the thread's
  // whole run.
  ContextJob job{std::move(make), std::nullopt, {}};
  pthread_attr_t attr;
  pthread_t thread;
  // Each step runs only if the previous one succeeded, and failure at any step returns the same
  // error.
  const bool started = pthread_attr_init(&attr) == 0 &&
                       pthread_attr_setstacksize(&attr, kStack) == 0 &&
                       pthread_create(&thread, &attr, run_context_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return std::unexpected(std::string("unable to create thread with 8MiB stack"));
  pthread_join(thread, nullptr);
  // No result means the factory threw, and job.error holds its message.
  if (!job.result) return std::unexpected(job.error);
  return std::move(*job.result);
}

}  // namespace tovrin::webhost
