#pragma once

// The WebView2 backend's test fixture under Wine: the fake runtime in tools/fake-webview2, loaded
// from the same file the backend loads, and the app running against it on a thread of its own.

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include <tovrin/base/json.hpp>
#include <tovrin/testing/process_window.hpp>
#include <tovrin/testing/test_env.hpp>
#include <tovrin/webhost/app.hpp>
#include <tovrin/webhost/windows.hpp>

#include "../test_context.hpp"
#include "fake_webview2.h"
#include "tovrin/win/text.hpp"
#include "webhost_test_page.hpp"
#include "windows/runtime_loader.hpp"

namespace tovrin::webhost {
namespace {

using test_support::TempDir;

const std::string kRuntimes = FAKE_WEBVIEW2_ROOT;
const std::string kCurrent = kRuntimes + "/120.0.2210.91";
const std::string kOld = kRuntimes + "/85.0.564.44";
constexpr const wchar_t* kOverride = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr int kWait = 20000;  // ms; only reached when something is broken

// The fake runtime, loaded from the same file as the backend loads it.
struct Fake {
  HMODULE dll = nullptr;
  FakeResetFn reset;
  FakeSetFn set;
  FakeLogFn log_fn;
  FakeWaitFn wait;
  FakeParentFn parent;
  FakeNavigateFn navigate;
  FakeNewWindowFn new_window;
  FakeRequestFn request_fn;
  FakeMessageFn message;
  FakeKeyFn key;
  FakePermissionFn permission;
  FakeProcessFailedFn process_failed;
  FakeScriptsFn scripts_fn;
  FakeInHandlerFn in_handler;

  static Fake& get() {
    static Fake fake = [] {
      Fake f;
      const std::wstring path = win::to_wide(runtime::runtime_dll(kCurrent, "x64"));
      f.dll = LoadLibraryW(path.c_str());
      if (!f.dll) return f;
      auto find = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(f.dll, name));
      };
      f.reset = reinterpret_cast<FakeResetFn>(find("fake_reset"));
      f.set = reinterpret_cast<FakeSetFn>(find("fake_set"));
      f.log_fn = reinterpret_cast<FakeLogFn>(find("fake_log"));
      f.wait = reinterpret_cast<FakeWaitFn>(find("fake_wait"));
      f.parent = reinterpret_cast<FakeParentFn>(find("fake_parent"));
      f.navigate = reinterpret_cast<FakeNavigateFn>(find("fake_navigate"));
      f.new_window = reinterpret_cast<FakeNewWindowFn>(find("fake_new_window"));
      f.request_fn = reinterpret_cast<FakeRequestFn>(find("fake_request"));
      f.message = reinterpret_cast<FakeMessageFn>(find("fake_message"));
      f.key = reinterpret_cast<FakeKeyFn>(find("fake_key"));
      f.permission = reinterpret_cast<FakePermissionFn>(find("fake_permission"));
      f.process_failed = reinterpret_cast<FakeProcessFailedFn>(find("fake_process_failed"));
      f.scripts_fn = reinterpret_cast<FakeScriptsFn>(find("fake_scripts"));
      f.in_handler = reinterpret_cast<FakeInHandlerFn>(find("fake_in_handler"));
      return f;
    }();
    return fake;
  }

  std::string log() const {
    std::string out(log_fn(nullptr, 0) + 1, '\0');
    out.resize(log_fn(out.data(), out.size()));
    return out;
  }
  std::vector<std::string> lines(std::string_view prefix) const {
    std::vector<std::string> out;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) {
      if (l.starts_with(prefix)) out.push_back(l.substr(prefix.size()));
    }
    return out;
  }
  std::string scripts() const {
    std::wstring out(scripts_fn(nullptr, 0) + 1, L'\0');
    out.resize(scripts_fn(out.data(), out.size()));
    return win::from_wide(out);
  }
  std::unique_ptr<FakeResponse> request(const std::wstring& uri,
                                        const wchar_t* method = L"GET") const {
    auto r = std::make_unique<FakeResponse>();
    request_fn(uri.c_str(), method, r.get());
    return r;
  }
  // The items the host posted to the page, in order, across batches (window-resized events left
  // out unless asked for: the window sends them whenever its size settles).
  std::vector<base::Json> posted(bool with_resizes = false) const {
    std::vector<base::Json> out;
    for (const auto& batch : lines("post ")) {
      for (auto& item : base::Json::parse(batch)) {
        if (with_resizes || item.value("event", "") != "window-resized") out.push_back(item);
      }
    }
    return out;
  }
  // Waits until at least `n` items (as posted() counts them) have been posted.
  std::vector<base::Json> posted_at_least(std::size_t n) const {
    auto items = posted();
    for (int i = 0; i < 100 && items.size() < n; ++i) {
      wait("post ", static_cast<int>(lines("post ").size()) + 1, 200);
      items = posted();
    }
    return items;
  }
};

inline std::string read_file(const std::string& rel) {
  std::ifstream in(std::string(WEBHOST_TEST_PAGE_DIR) + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct RunOptions {
  bool minimized = false;        // minimized by the setup hook, once the web view is there
  bool start_minimized = false;  // made minimized, as a start at log-in
  std::function<void(App&)> hook;
  CommandHandler handler;
};

// One application run on a thread of its own, as the UI thread.
class Running {
 public:
  explicit Running(RunOptions o = {}) {
    context_ = test_context();
    // Small enough for Wine's headless screen (1024 x 768), which bounds a window's size.
    context_.windows[0].width = 800;
    context_.windows[0].height = 600;
    context_.windows[0].min_width = 640;
    context_.windows[0].min_height = 480;
    context_.windows[0].minimized = o.start_minimized;
    context_.data_base = data_.path();
    context_.assets = embedded::webhost_test_page();
    WindowsOptions w;
    w.show_error = [this](const std::string& title, const std::string& text) {
      std::lock_guard lock(mu_);
      errors_.push_back(title + "|" + text);
      if (Fake::get().in_handler()) ++inside_handlers_;
    };
    Builder builder;
    builder.setup([this, o](App& app) {
      hook_ran_ = true;
      app.set_external_opener([this](const std::string& url) {
        std::lock_guard lock(mu_);
        opened_.push_back(url);
        if (Fake::get().in_handler()) ++inside_handlers_;
      });
      if (o.minimized) app.window("main")->minimize();
      if (o.hook) o.hook(app);
    });
    if (o.handler) builder.invoke_handler(o.handler);
    auto built = builder.build(context_, std::make_unique<WindowsBackend>(std::move(w)));
    if (!built) throw std::runtime_error(built.error());
    app_ = std::make_unique<Application>(std::move(*built));
    thread_ = std::thread([this] { code_ = app_->run(); });
  }
  ~Running() {
    if (thread_.joinable()) {
      if (HWND w = window()) PostMessageW(w, WM_CLOSE, 0, 0);
      thread_.join();
    }
  }
  // Waits until the page has been loaded once.
  bool loaded() { return Fake::get().wait("loaded ", 1, kWait) >= 1; }
  int finish() {
    thread_.join();
    return code_;
  }
  HWND window() const {
    return test_support::process_window(GetCurrentProcessId(), L"TovrinWebViewWindow");
  }
  App app() const { return app_->handle(); }
  std::filesystem::path webview_folder() const {
    return data_.path() / "com.tovrin.test" / "webview";
  }
  std::vector<std::string> errors() {
    std::lock_guard lock(mu_);
    return errors_;
  }
  std::vector<std::string> opened() {
    std::lock_guard lock(mu_);
    return opened_;
  }
  // Waits until `n` addresses went to the opener.
  std::vector<std::string> opened_at_least(std::size_t n) {
    for (int i = 0; i < 1000 && opened().size() < n; ++i) Sleep(10);
    return opened();
  }
  bool hook_ran() const { return hook_ran_; }
  // A message box, or a program started, from inside a handler of the runtime (never allowed).
  int inside_handlers() {
    std::lock_guard lock(mu_);
    return inside_handlers_;
  }

 private:
  TempDir data_{"webview2-test-"};
  Context context_;
  std::unique_ptr<Application> app_;
  std::thread thread_;
  int code_ = -1;
  std::mutex mu_;
  std::vector<std::string> errors_;
  std::vector<std::string> opened_;
  int inside_handlers_ = 0;
  std::atomic<bool> hook_ran_{false};
};

class WebView2Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Fake::get().dll, nullptr) << "the fake runtime is not built";
    fake().reset();
    SetEnvironmentVariableW(kOverride, win::to_wide(kCurrent).c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(kOverride, nullptr);
    fake().reset();
  }
  static Fake& fake() { return Fake::get(); }

  // The token of the bridge the host injected.
  static std::string token() {
    const std::string s = fake().scripts();
    const auto at = s.find("const token = '");
    if (at == std::string::npos) return {};
    return s.substr(at + 15, 32);
  }
  static std::wstring call(const std::string& token, int id, const std::string& cmd,
                           const std::string& args = "{}") {
    return win::to_wide(R"({"token":")" + token + R"(","id":)" + std::to_string(id) +
                        R"(,"cmd":")" + cmd + R"(","args":)" + args + "}");
  }
};

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace
}  // namespace tovrin::webhost
