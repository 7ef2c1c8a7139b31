/*
 * Checks how resolve_folders turns a Context's identifier into the app-data, webview-data and
 * webview-cache folders. With data_base set, everything goes under base/identifier. On Windows it
 * uses the roaming and local profile folders. Elsewhere it uses the XDG variables, falling back to
 * folders under HOME. Each case sets its variables through ScopedEnv, which restores them when it
 * leaves scope.
 */
#include <gtest/gtest.h>

#include <tovrin/webhost/folders.hpp>

#include "tovrin/testing/test_env.hpp"

namespace tovrin::webhost {
namespace {

using test_support::ScopedEnv;

// This is the shared starting point, and every folder is named after this identifier: a base of
// /tmp/base gives /tmp/base/com.tovrin.app.
Context with_identifier() {
  Context c;
  c.identifier = "com.tovrin.app";
  return c;
}

TEST(Folders, BaseOverrideHoldsEveryFolder) {
  auto c = with_identifier();
  c.data_base = std::filesystem::path("/tmp/base");
  auto f = resolve_folders(c);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->app_data, std::filesystem::path("/tmp/base/com.tovrin.app"));
  // With a base override, webview data is the app folder plus /webview.
  EXPECT_EQ(f->webview_data, std::filesystem::path("/tmp/base/com.tovrin.app/webview"));
  EXPECT_FALSE(resolve_folders(Context{}));  // no identifier, no folder
}

#ifdef _WIN32
TEST(Folders, RoamingAppDataHoldsTheApplicationData) {
  auto f = resolve_folders(with_identifier());
  ASSERT_TRUE(f) << f.error();
  EXPECT_TRUE(f->app_data.is_absolute());
  EXPECT_EQ(f->app_data.filename(), "com.tovrin.app");
  EXPECT_EQ(f->app_data.parent_path().filename(), "Roaming");
  EXPECT_EQ(f->webview_data.parent_path().filename(), "Local");
}
#else
TEST(Folders, XdgDataHomeOrTheHomeFolder) {
  struct Case {
    std::optional<std::string> xdg_data, xdg_cache;
    const char* app_data;
    const char* cache;
  };
  const Case cases[] = {
      {"/data", "/cache", "/data/com.tovrin.app", "/cache/com.tovrin.app/webview"},
      {std::nullopt, std::nullopt, "/home/u/.local/share/com.tovrin.app",
       "/home/u/.cache/com.tovrin.app/webview"},
      {"", "", "/home/u/.local/share/com.tovrin.app", "/home/u/.cache/com.tovrin.app/webview"},
      // Relative values are invalid and ignored.
      {"rel/data", "rel", "/home/u/.local/share/com.tovrin.app",
       "/home/u/.cache/com.tovrin.app/webview"},
  };
  ScopedEnv home("HOME", "/home/u");
  for (const auto& c : cases) {
    // Each ScopedEnv is built inside the loop, so it sets the variable (or unsets it for nullopt)
    // for one case and restores it before the next case.
    ScopedEnv data("XDG_DATA_HOME", c.xdg_data);
    ScopedEnv cache("XDG_CACHE_HOME", c.xdg_cache);
    auto f = resolve_folders(with_identifier());
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(f->app_data, std::filesystem::path(c.app_data));
    EXPECT_EQ(f->webview_data, std::filesystem::path(c.app_data) / "webview");
    EXPECT_EQ(f->webview_cache, std::filesystem::path(c.cache));
  }
  // With neither XDG_DATA_HOME nor HOME there is nothing to build an absolute data path from, so
  // resolution fails with this exact message.
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(resolve_folders(with_identifier()).error(), "the home folder is unknown");
}
#endif

}  // namespace
}  // namespace tovrin::webhost
