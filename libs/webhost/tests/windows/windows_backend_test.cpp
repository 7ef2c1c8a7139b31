// The WebView2 backend end to end under Wine: finding the runtime, the window and its page, the
// loop, failures and what the user is told of them.

#include "backend_fixture.hpp"
// After windows.h.
#include <shobjidl.h>

namespace tovrin::webhost {
namespace {

TEST_F(WebView2Backend, OpensTheWindowAndLoadsThePageFromTheOverrideRuntime) {
  Running app;
  ASSERT_TRUE(app.loaded()) << fake().log();
  const std::string log = fake().log();
  EXPECT_EQ(log.find("bad "), std::string::npos) << log;

  // A fixed-version runtime, the profile in the web view folder, our options.
  EXPECT_TRUE(contains(fake().lines("entry "), "1 1 " + app.webview_folder().string())) << log;
  EXPECT_TRUE(std::filesystem::is_directory(app.webview_folder()));
  // Only the target version is set; the options never set answer null, as the runtime's own do.
  EXPECT_TRUE(
      contains(fake().lines("options "), "target=86.0.622.0 language=(null) arguments=(null)"))
      << log;
  EXPECT_TRUE(contains(fake().lines("filter "), "http://tovrin.localhost/* 0")) << log;
  // A release build keeps the browser's own functions and zoom from the page; the context menu
  // stays, for cut, copy and paste in text fields (the page cancels it elsewhere).
  const auto settings = fake().lines("setting ");
  for (const char* s :
       {"IsZoomControlEnabled 0", "AreDevToolsEnabled 0", "AreBrowserAcceleratorKeysEnabled 0"}) {
    EXPECT_TRUE(contains(settings, s)) << s << "\n" << log;
  }
  EXPECT_FALSE(contains(settings, "AreDefaultContextMenusEnabled 0")) << log;
  // The page's light background (the prefix has no dark theme) until it paints.
  EXPECT_TRUE(contains(fake().lines("background "), "255 246 244 251")) << log;
  EXPECT_TRUE(contains(fake().lines("Navigate "), "http://tovrin.localhost/index.html")) << log;
  EXPECT_TRUE(contains(fake().lines("loaded "), "http://tovrin.localhost/index.html 200")) << log;
  EXPECT_EQ(fake().lines("visible "), std::vector<std::string>{"1"}) << log;

  // The bridge: for WebView2's channel, only at our origin's main frame, with a 32-digit token.
  const std::string script = fake().scripts();
  EXPECT_NE(script.find("window.chrome && window.chrome.webview"), std::string::npos);
  EXPECT_NE(script.find("location.origin !== 'http://tovrin.localhost'"), std::string::npos);
  EXPECT_EQ(token().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(token().size(), 32u);

  // The window: frameless but with the system's frame styles, titled, with the program's icon,
  // the web view inside it, 1120 x 720 (96 dpi), the web view below the top resize strip.
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(fake().parent(), w);
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  for (LONG_PTR s : {WS_CAPTION, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_SYSMENU}) {
    EXPECT_TRUE(style & s) << std::hex << s;
  }
  EXPECT_TRUE(IsWindowVisible(w));
  wchar_t title[32] = {};
  GetWindowTextW(w, title, 32);
  EXPECT_EQ(std::wstring(title), L"Tovrin");
  EXPECT_NE(GetClassLongPtrW(w, GCLP_HICON), 0);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_TRUE(contains(fake().lines("bounds "), "0 4 800 600")) << log;
}

// The taskbar groups and pins the app's windows by the process's own AppUserModelID, set from the
// identifier before the first window.
TEST_F(WebView2Backend, TheProcessCarriesTheAppsOwnUserModelId) {
  Running app;
  ASSERT_TRUE(app.loaded());
  PWSTR id = nullptr;
  const HRESULT hr = GetCurrentProcessExplicitAppUserModelID(&id);
  if (hr == E_NOTIMPL) GTEST_SKIP() << "this Wine keeps no AppUserModelID";
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(std::wstring(id), L"com.tovrin.test");
  CoTaskMemFree(id);
}

// The ID is registered for the user with the product's name, which Windows heads the app's
// notifications with. This program's icon group has no PNG image, so no icon goes with it.
TEST_F(WebView2Backend, TheUserModelIdIsRegisteredWithTheProductsName) {
  const std::wstring key = L"Software\\Classes\\AppUserModelId\\com.tovrin.test";
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  Running app;
  ASSERT_TRUE(app.loaded());
  wchar_t name[64] = {};
  DWORD size = sizeof name;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DisplayName", RRF_RT_REG_SZ, nullptr,
                         name, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(name), L"Tovrin");
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"IconUri", RRF_RT_ANY, nullptr, nullptr,
                         nullptr),
            ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(app.webview_folder() / "icon.png"));
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST_F(WebView2Backend, CommandsRunOutsideTheRuntimesHandlers) {
  std::atomic<int> inside{-1};
  Running app({.handler = [&inside](App&, Invocation& call) {
    if (call.command != "open_website") return false;
    inside = fake().in_handler();
    call.resolver.resolve(nullptr);
    return true;
  }});
  ASSERT_TRUE(app.loaded());
  fake().message(L"http://tovrin.localhost/", call(token(), 1, "open_website").c_str());
  ASSERT_EQ(fake().posted_at_least(1).size(), 1u) << fake().log();
  EXPECT_EQ(inside.load(), 0);
}

TEST_F(WebView2Backend, TheBrowserProcessEndingEndsTheApp) {
  Running app;
  ASSERT_TRUE(app.loaded());
  fake().process_failed(0);
  EXPECT_EQ(app.finish(), 1);
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_NE(
      app.errors()[0].find("the Microsoft Edge WebView2 Runtime that shows its window stopped "
                           "unexpectedly"),
      std::string::npos)
      << app.errors()[0];
}

TEST_F(WebView2Backend, AnOlderRuntimeWithoutTheNewerInterfacesStillWorks) {
  fake().set("old_runtime", 1);
  Running app;
  ASSERT_TRUE(app.loaded());
  EXPECT_TRUE(fake().lines("background ").empty());
  EXPECT_FALSE(contains(fake().lines("setting "), "AreBrowserAcceleratorKeysEnabled 0"));
  EXPECT_EQ(fake().key(VK_F5, 0), 1);  // the key handler stands in
}

// Every failure is told by its cause; only a missing or old runtime points to the download.

TEST_F(WebView2Backend, EveryStartFailureTellsTheUserWhyAndEndsBeforeTheSetupHook) {
  const std::string download = "https://developer.microsoft.com/microsoft-edge/webview2/";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* opening;  // the message's first words after "Tovrin "
    const char* detail;
    bool to_download;
  };
  const Case cases[] = {
      {"no runtime in the override folder",
       [] { SetEnvironmentVariableW(kOverride, win::to_wide(kRuntimes + "/none").c_str()); },
       "needs the Microsoft Edge WebView2 Runtime to show its window, and cannot use it",
       "no WebView2 Runtime in the folder", true},
      {"too old", [] { SetEnvironmentVariableW(kOverride, win::to_wide(kOld).c_str()); },
       "needs the Microsoft Edge WebView2 Runtime to show its window, and the one on this PC is "
       "too old",
       "is version 85.0.564.44, older than 86.0.622.0", true},
      {"the profile folder is denied", [] { fake().set("entry_hr", E_ACCESSDENIED); },
       "cannot show its window: Windows denied access to the folder",
       "the web view runtime refused to start (error 0x80070005)", false},
      // The runtime's own ERROR_DISK_FULL: too many older versions of it held by running web
      // views after an update.
      {"older runtime versions in use",
       [] { fake().set("environment_hr", HRESULT_FROM_WIN32(ERROR_DISK_FULL)); },
       "cannot show its window: the Microsoft Edge WebView2 Runtime has been updated",
       "the web view runtime failed to start (error 0x80070070)", false},
      {"the disk is full",
       [] { fake().set("environment_hr", HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL)); },
       "cannot show its window: the disk that holds its data is full",
       "the web view runtime failed to start (error 0x80070027)", false},
      {"the runtime was uninstalled",
       [] { fake().set("entry_hr", HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED)); },
       "needs the Microsoft Edge WebView2 Runtime to show its window, and cannot use it",
       "the web view runtime refused to start (error 0x8007064e)", true},
      {"no runtime files", [] { fake().set("entry_hr", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)); },
       "needs the Microsoft Edge WebView2 Runtime to show its window, and cannot use it",
       "the web view runtime refused to start (error 0x80070002)", true},
      {"a file in the data folder's place",
       [] { fake().set("entry_hr", HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)); },
       "cannot show its window: a file stands where the folder for its window's data must be:\n",
       "the web view runtime refused to start (error 0x80070050)", false},
      {"the environment fails twice", [] { fake().set("environment_hr", E_FAIL); },
       "cannot show its window: the Microsoft Edge WebView2 Runtime did not start",
       "the web view runtime failed to start (error 0x80004005)", false},
      {"the web view fails twice", [] { fake().set("controller_hr", E_OUTOFMEMORY); },
       "cannot show its window: the Microsoft Edge WebView2 Runtime did not start",
       "the web view could not be created (error 0x8007000e)", false},
  };
  for (const auto& c : cases) {
    fake().reset();
    SetEnvironmentVariableW(kOverride, win::to_wide(kCurrent).c_str());
    c.arrange();
    Running app;
    EXPECT_EQ(app.finish(), 1) << c.name;
    EXPECT_FALSE(app.hook_ran()) << c.name;
    EXPECT_EQ(app.window(), nullptr) << c.name;
    const auto errors = app.errors();
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_TRUE(errors[0].starts_with(std::string("Tovrin|Tovrin ") + c.opening)) << errors[0];
    EXPECT_EQ(errors[0].find(download) != std::string::npos, c.to_download) << errors[0];
    const auto details = errors[0].find("\n\nDetails: ");
    ASSERT_NE(details, std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.detail, details), std::string::npos) << c.name << ": " << errors[0];
    // The folder is named where a file stands in its place.
    EXPECT_EQ(errors[0].find(":\n" + app.webview_folder().string() + "\n") < details,
              std::string(c.name) == "a file in the data folder's place")
        << errors[0];
  }
}

// The runtime asks for one more try from a fresh environment after a failed creation, except when
// the profile is in use with other settings.

TEST_F(WebView2Backend, AFailedCreationIsTriedOnceMoreFromAFreshEnvironment) {
  struct Case {
    const char* name;
    const char* what;
    HRESULT code;
    int failures;
    bool loads;
    std::size_t environments;  // created, successfully or not
  };
  const Case cases[] = {
      {"environment fails once", "environment", E_FAIL, 1, true, 2},
      {"web view fails once", "controller", E_FAIL, 1, true, 2},
      {"entry point refuses once", "entry", E_UNEXPECTED, -1, false, 2},
      {"profile in use with other settings", "controller", HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
       1, false, 1},
  };
  for (const auto& c : cases) {
    fake().reset();
    SetEnvironmentVariableW(kOverride, win::to_wide(kCurrent).c_str());
    fake().set((std::string(c.what) + "_hr").c_str(), c.code);
    if (std::string(c.what) != "entry")
      fake().set((std::string(c.what) + "_failures").c_str(), c.failures);
    Running app;
    if (c.loads) {
      ASSERT_TRUE(app.loaded()) << c.name << "\n" << fake().log();
      EXPECT_TRUE(app.errors().empty()) << c.name;
      EXPECT_EQ(fake().lines("document "),
                std::vector<std::string>{"http://tovrin.localhost/index.html scripts=1"})
          << c.name;
    } else {
      EXPECT_EQ(app.finish(), 1) << c.name;
      EXPECT_EQ(app.errors().size(), 1u) << c.name;
    }
    EXPECT_EQ(fake().lines("entry ").size(), c.environments) << c.name << "\n" << fake().log();
  }
}

// Closing the window while its web view is made: the runtime answers E_ABORT, and the app ends
// as closing it ends it, without a word.

TEST_F(WebView2Backend, ClosingTheWindowWhileTheWebViewIsMadeEndsQuietly) {
  fake().set("hold_controller", 1);
  Running app;
  ASSERT_EQ(fake().wait("CreateCoreWebView2Controller", 1, kWait), 1);
  HWND w = app.window();
  ASSERT_NE(w, nullptr);
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.finish(), 0);
  EXPECT_TRUE(app.errors().empty()) << app.errors()[0];
  EXPECT_FALSE(app.hook_ran());
  EXPECT_EQ(fake().lines("controller aborted").size(), 1u) << fake().log();
  EXPECT_EQ(fake().lines("entry ").size(), 1u) << fake().log();
  EXPECT_EQ(app.window(), nullptr);
}

// Activation hands the keyboard to the page, after the system's own handling; so does the frame
// getting the focus. A window activated minimized leaves it.

// ---- the installed runtime, found in the registry ----

class InstalledRuntime : public WebView2Backend {
 protected:
  void SetUp() override {
    WebView2Backend::SetUp();
    SetEnvironmentVariableW(kOverride, nullptr);
    remove_all();
  }
  void TearDown() override {
    remove_all();
    WebView2Backend::TearDown();
  }
  static HKEY root_key(runtime::Root r) {
    return r == runtime::Root::machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  }
  static void install(const runtime::Channel& channel, runtime::Root root,
                      const std::string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(root_key(root), win::to_wide(runtime::client_state_key(channel)).c_str(), 0,
                        nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::wstring value = win::to_wide(folder);
    RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  static void remove_all() {
    for (const auto& c : runtime::search_order()) {
      RegDeleteKeyExW(root_key(c.root), win::to_wide(runtime::client_state_key(c.channel)).c_str(),
                      KEY_WOW64_32KEY, 0);
    }
  }
};

TEST_F(InstalledRuntime, EachChannelAndRootInTheThirtyTwoBitView) {
  for (const auto& c : runtime::search_order()) {
    remove_all();
    install(c.channel, c.root, kCurrent);
    auto found = runtime::find_installed_runtime();
    const std::string where =
        std::string(c.channel.name) + " (" + std::string(runtime::root_name(c.root)) + ")";
    ASSERT_TRUE(found) << where << ": " << found.error().text;
    EXPECT_EQ(found->source, where);
    EXPECT_EQ(found->runtime_type, 0);
    EXPECT_EQ(found->version, (runtime::Version{{120, 0, 2210, 91}}));
  }
  // Only the 32-bit view counts: the same key in the 64-bit view is no install.
  remove_all();
  HKEY key = nullptr;
  const std::wstring path = win::to_wide(runtime::client_state_key(runtime::channels()[0]));
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring value = win::to_wide(kCurrent);
  RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  auto none = runtime::find_installed_runtime();
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "no WebView2 Runtime is installed");

  // Too old, then nothing at all.
  install(runtime::channels()[0], runtime::Root::user, kOld);
  auto old = runtime::find_installed_runtime();
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().text,
            "the installed WebView2 Runtime is version 85.0.564.44, older than 86.0.622.0");
  EXPECT_TRUE(old.error().too_old);
}

TEST_F(InstalledRuntime, ThePerUserStableRuntimeRunsThePage) {
  install(runtime::channels()[0], runtime::Root::user, kCurrent);
  Running app;
  ASSERT_TRUE(app.loaded()) << fake().log();
  EXPECT_TRUE(contains(fake().lines("entry "), "1 0 " + app.webview_folder().string()))
      << fake().log();
  EXPECT_TRUE(contains(fake().lines("loaded "), "http://tovrin.localhost/index.html 200"));
}

TEST_F(InstalledRuntime, NoRuntimeAtAllIsSaidPlainly) {
  Running app;
  EXPECT_EQ(app.finish(), 1);
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_NE(app.errors()[0].find("Details: no WebView2 Runtime is installed"), std::string::npos)
      << app.errors()[0];
}

}  // namespace
}  // namespace tovrin::webhost
