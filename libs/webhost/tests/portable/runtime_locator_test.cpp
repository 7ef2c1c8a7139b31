// Finding the web view runtime, apart from the registry and the files (the Windows tests run the
// same search against the real registry under Wine).

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "portable/browser_keys.hpp"
#include "portable/runtime_locator.hpp"

namespace tovrin::webhost::runtime {
namespace {

// A version is exactly four dot-separated decimal numbers, each within 32 bits: 4294967295 is
// accepted and 4294967296 is not. A sign, a prefix or suffix, an empty part, or a fifth part all
// give nullopt.
TEST(RuntimeVersion, ParsesExactlyFourNumbers) {
  const std::pair<std::string_view, std::optional<Version>> cases[] = {
      {"120.0.2210.91", Version{{120, 0, 2210, 91}}},
      {"86.0.622.0", Version{{86, 0, 622, 0}}},
      {"0.0.0.0", Version{{0, 0, 0, 0}}},
      {"4294967295.1.2.3", Version{{4294967295u, 1, 2, 3}}},
      {"4294967296.1.2.3", std::nullopt},  // past 32 bits
      {"120.0.2210", std::nullopt},
      {"120.0.2210.91.1", std::nullopt},
      {"120.0.2210.", std::nullopt},
      {".0.2210.91", std::nullopt},
      {"120..2210.91", std::nullopt},
      {"120.0.2210.91 beta", std::nullopt},
      {"v120.0.2210.91", std::nullopt},
      {"-1.0.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_version(text), expected) << text;
}

// Versions order by their four numbers in turn. For example, 622 < 1000 in the third place,
// although "1000" sorts first as text.
TEST(RuntimeVersion, ComparesNumberByNumberNotAsText) {
  auto v = [](std::string_view t) { return *parse_version(t); };
  EXPECT_LT(v("86.0.622.0"), v("86.0.1000.0"));  // "1000" < "622" as text
  EXPECT_LT(v("9.9.9.9"), v("10.0.0.0"));
  EXPECT_LT(v("86.0.621.999"), v("86.0.622.0"));
  EXPECT_EQ(v("86.0.622.0"), kMinimumVersion);
  // text() writes the four numbers back with dots, giving the same string that was parsed.
  EXPECT_EQ(v("120.0.2210.91").text(), "120.0.2210.91");
}

// Each channel is tried machine-wide (HKLM) then per user (HKCU) before the next channel, so
// stable in either place beats any beta, dev or canary, whatever their versions.
TEST(RuntimeSearch, ChannelsInOrderMachineBeforeUser) {
  std::vector<std::string> order;
  for (const auto& c : search_order()) {
    order.push_back(std::string(c.channel.name) + " " + std::string(root_name(c.root)));
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"stable HKLM", "stable HKCU", "beta HKLM", "beta HKCU",
                                      "dev HKLM", "dev HKCU", "canary HKLM", "canary HKCU"}));
  // The key for channels()[0] is pinned exactly, braces included.
  EXPECT_EQ(client_state_key(channels()[0]),
            "Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
}

TEST(RuntimePaths, DllFolderAndOverride) {
  EXPECT_EQ(
      runtime_dll("C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91",
                  "x64"),
      "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91\\EBWebView"
      "\\x64\\EmbeddedBrowserWebView.dll");
  EXPECT_EQ(runtime_dll("D:/rt/1.2.3.4/", "x64"),
            "D:\\rt\\1.2.3.4\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");

  // Trailing separators of either kind, even repeated, are skipped before the last part is taken;
  // a path without separators is returned whole.
  EXPECT_EQ(last_component("C:\\a\\120.0.2210.91"), "120.0.2210.91");
  EXPECT_EQ(last_component("C:\\a\\120.0.2210.91\\\\"), "120.0.2210.91");
  EXPECT_EQ(last_component("C:/a/1.2.3.4/"), "1.2.3.4");
  EXPECT_EQ(last_component("1.2.3.4"), "1.2.3.4");

  // Absolute means a drive letter followed by either slash, or a path starting with two
  // backslashes.
  for (std::string_view p : {"C:\\x", "c:/x", "\\\\server\\share\\x"})
    EXPECT_TRUE(is_absolute_path(p)) << p;
  // A drive with no separator ("C:runtime"), a path starting with a single backslash, a relative
  // path and the empty string are all not absolute.
  for (std::string_view p : {"runtime", "C:runtime", "\\x", "..\\x", ""})
    EXPECT_FALSE(is_absolute_path(p)) << p;

  // A relative override is appended to the exe folder with one backslash, not doubling a trailing
  // one, and ".." is kept unresolved; drive and double-backslash paths come back unchanged.
  EXPECT_EQ(resolve_override("runtime\\fixed", "C:\\Apps\\Tovrin"),
            "C:\\Apps\\Tovrin\\runtime\\fixed");
  EXPECT_EQ(resolve_override("..\\rt", "C:\\Apps\\Tovrin\\"), "C:\\Apps\\Tovrin\\..\\rt");
  EXPECT_EQ(resolve_override("D:\\rt", "C:\\Apps\\Tovrin"), "D:\\rt");
  EXPECT_EQ(resolve_override("\\\\srv\\rt", "C:\\Apps"), "\\\\srv\\rt");
}

// A pretend PC: registry entries by "channel root", files that exist, DLL versions.
struct Pc {
  // Install folders keyed by "channel root", for example "stable HKLM", the same key the probe
  // builds.
  std::map<std::string, std::string> registry;
  // Paths the file-exists probe reports as present.
  std::set<std::string> files;
  // DLL path to the version string the third probe returns; a DLL with no entry gives nullopt.
  std::map<std::string, std::string> versions;
  // Every registry key the probe was asked for, misses included; the override test checks that it
  // stays empty.
  std::vector<std::string> asked;

  // The callbacks capture this, so they read the maps when called: entries added after probe()
  // still count, and the Pc must outlive the Probe.
  Probe probe() {
    // The key is recorded before the lookup, so asked shows every query, found or not.
    return Probe{[this](const Channel& c, Root r) -> std::optional<std::string> {
                   const std::string key = std::string(c.name) + " " + std::string(root_name(r));
                   asked.push_back(key);
                   auto it = registry.find(key);
                   if (it == registry.end()) return std::nullopt;
                   return it->second;
                 },
                 [this](const std::string& path) { return files.contains(path); },
                 [this](const std::string& dll) -> std::optional<std::string> {
                   auto it = versions.find(dll);
                   if (it == versions.end()) return std::nullopt;
                   return it->second;
                 }};
  }
  // Records the folder and, unless with_dll is false, creates its x64 DLL. No DLL version is
  // recorded, yet the registry cases below still succeed with versions empty.
  void install(const std::string& where, const std::string& folder, bool with_dll = true) {
    registry[where] = folder;
    if (with_dll) files.insert(runtime_dll(folder, "x64"));
  }
};

TEST(RuntimeSearch, TheFirstUsableInstallWins) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, bool>> installs;  // where, folder, dll
    std::string expected;                                              // source or error
    // Only checked when the search fails.
    bool too_old = false;
  };
  const Case cases[] = {
      {"machine-wide stable", {{"stable HKLM", "C:\\m\\120.0.2210.91", true}}, "stable (HKLM)"},
      {"per-user stable", {{"stable HKCU", "C:\\u\\121.0.1.0", true}}, "stable (HKCU)"},
      {"machine before user",
       {{"stable HKCU", "C:\\u\\121.0.1.0", true}, {"stable HKLM", "C:\\m\\120.0.1.0", true}},
       "stable (HKLM)"},
      {"stable before a newer beta",
       {{"beta HKLM", "C:\\b\\130.0.1.0", true}, {"stable HKCU", "C:\\u\\120.0.1.0", true}},
       "stable (HKCU)"},
      {"only dev", {{"dev HKCU", "C:\\d\\125.0.1.0", true}}, "dev (HKCU)"},
      {"only canary", {{"canary HKLM", "C:\\c\\126.0.1.0", true}}, "canary (HKLM)"},
      {"a too old stable is passed over",
       {{"stable HKLM", "C:\\m\\85.0.564.44", true}, {"beta HKCU", "C:\\b\\120.0.1.0", true}},
       "beta (HKCU)"},
      {"a listed version without its DLL is passed over",
       {{"stable HKLM", "C:\\m\\120.0.1.0", false}, {"stable HKCU", "C:\\u\\120.0.1.0", true}},
       "stable (HKCU)"},
      {"a folder that is no version is passed over",
       {{"stable HKLM", "C:\\m\\current", true}, {"dev HKLM", "C:\\d\\122.0.1.0", true}},
       "dev (HKLM)"},
      {"an empty value is passed over",
       {{"stable HKLM", "", false}, {"beta HKLM", "C:\\b\\120.0.1.0", true}},
       "beta (HKLM)"},
      {"nothing", {}, "no WebView2 Runtime is installed"},
      {"only too old",
       {{"stable HKLM", "C:\\m\\85.0.564.44", true}, {"dev HKCU", "C:\\d\\80.0.1.0", true}},
       "the installed WebView2 Runtime is version 85.0.564.44, older than 86.0.622.0",
       true},
      {"only without DLLs",
       {{"stable HKLM", "C:\\m\\120.0.1.0", false}},
       "no WebView2 Runtime is installed"},
  };
  for (const auto& c : cases) {
    // A fresh Pc per case, so installs from one case never reach the next.
    Pc pc;
    for (const auto& [where, folder, dll] : c.installs) pc.install(where, folder, dll);
    // No override folder, so only the registry search applies.
    auto found = find_runtime(Inputs{.exe_dir = "C:\\Apps\\Tovrin"}, pc.probe());
    if (found) {
      EXPECT_EQ(found->source, c.expected) << c.name;
      // Installs found through the registry report runtime_type 0; the override folder reports 1.
      EXPECT_EQ(found->runtime_type, 0) << c.name;
      // The chosen DLL must be one the file probe reported present.
      EXPECT_TRUE(pc.files.contains(found->dll)) << c.name << ": " << found->dll;
    } else {
      EXPECT_EQ(found.error().text, c.expected) << c.name;
      EXPECT_EQ(found.error().too_old, c.too_old) << c.name;
    }
  }
}

// A relative override is resolved against exe_dir ("rt" gives C:\Apps\Tovrin\rt) and is never
// backed by the registry install. It fails on a missing DLL, on a DLL without a version, or on a
// version below the minimum, with too_old set only for the last.
TEST(RuntimeSearch, TheOverrideFolderIsTheOnlyPlaceLookedAt) {
  Pc pc;
  pc.install("stable HKLM", "C:\\m\\120.0.1.0");
  const std::string fixed = "C:\\Apps\\Tovrin\\rt";
  const std::string dll = runtime_dll(fixed, "x64");

  // Missing: no fall-back to the installed runtime.
  auto missing =
      find_runtime(Inputs{.override_folder = "rt", .exe_dir = "C:\\Apps\\Tovrin"}, pc.probe());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "no WebView2 Runtime in the folder C:\\Apps\\Tovrin\\rt");
  // The missing-override path returned without a single registry query.
  EXPECT_TRUE(pc.asked.empty());

  pc.files.insert(dll);
  auto unversioned =
      find_runtime(Inputs{.override_folder = "rt", .exe_dir = "C:\\Apps\\Tovrin"}, pc.probe());
  ASSERT_FALSE(unversioned);
  EXPECT_EQ(unversioned.error().text,
            "the WebView2 Runtime in C:\\Apps\\Tovrin\\rt has no version");

  // Here the version comes from the DLL through the versions probe.
  pc.versions[dll] = "85.0.564.44";
  auto old =
      find_runtime(Inputs{.override_folder = "rt", .exe_dir = "C:\\Apps\\Tovrin"}, pc.probe());
  ASSERT_FALSE(old);
  EXPECT_EQ(
      old.error().text,
      "the WebView2 Runtime in C:\\Apps\\Tovrin\\rt is version 85.0.564.44, older than 86.0.622.0");
  EXPECT_TRUE(old.error().too_old);
  // A missing folder is not reported as too old.
  EXPECT_FALSE(missing.error().too_old);

  pc.versions[dll] = "120.0.2210.91";
  auto found =
      find_runtime(Inputs{.override_folder = "rt", .exe_dir = "C:\\Apps\\Tovrin"}, pc.probe());
  ASSERT_TRUE(found) << found.error().text;
  EXPECT_EQ(found->dll, dll);
  EXPECT_EQ(found->runtime_type, 1);
  EXPECT_EQ(found->version, (Version{{120, 0, 2210, 91}}));
  // Even the successful override made no registry query.
  EXPECT_TRUE(pc.asked.empty());

  // The browser's own folder is refused even when it holds the files.
  const std::string browser = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\120.0.1.0";
  pc.files.insert(runtime_dll(browser, "x64"));
  pc.versions[runtime_dll(browser, "x64")] = "120.0.1.0";
  // Refused although the DLL is present with a version above the minimum; the absolute path is
  // used as given, whatever exe_dir is.
  auto refused = find_runtime(Inputs{.override_folder = browser, .exe_dir = "C:\\x"}, pc.probe());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text.find("is the browser's own"), std::string::npos)
      << refused.error().text;
}

}  // namespace
}  // namespace tovrin::webhost::runtime

namespace tovrin::webhost::detail {
namespace {

TEST(BrowserKeys, ZoomAlwaysAndBrowserFunctionsInReleaseBuilds) {
  // KeyModifiers is brace-initialised as {ctrl, shift, alt}, going by the names given here.
  constexpr KeyModifiers none{}, ctrl{true, false, false}, ctrl_shift{true, true, false},
      alt{false, false, true};
  struct Case {
    const char* name;
    unsigned key;
    KeyModifiers mods;
    bool release_blocked;
    bool debug_blocked;
  };
  // Zoom keys (Ctrl with plus, minus, numpad plus or 0) are blocked in both builds. Reload, find,
  // print, developer tools, view source and back are blocked only in release builds. Editing keys
  // and unmodified keys are never blocked.
  const Case cases[] = {
      {"Ctrl+plus", 0xBB, ctrl, true, true},
      {"Ctrl+minus", 0xBD, ctrl, true, true},
      {"Ctrl+numpad plus", 0x6B, ctrl, true, true},
      {"Ctrl+0", '0', ctrl, true, true},
      {"F5", 0x74, none, true, false},
      {"Ctrl+R", 'R', ctrl, true, false},
      {"Ctrl+Shift+R", 'R', ctrl_shift, true, false},
      {"Ctrl+F", 'F', ctrl, true, false},
      {"F3", 0x72, none, true, false},
      {"Ctrl+P", 'P', ctrl, true, false},
      {"F12", 0x7B, none, true, false},
      {"Ctrl+Shift+I", 'I', ctrl_shift, true, false},
      {"Ctrl+U", 'U', ctrl, true, false},
      {"Alt+Left", 0x25, alt, true, false},
      {"browser back key", 0xA6, none, true, false},
      // The page's own editing and navigation keys stay.
      {"Ctrl+C", 'C', ctrl, false, false},
      {"Ctrl+V", 'V', ctrl, false, false},
      {"Ctrl+A", 'A', ctrl, false, false},
      {"Ctrl+Z", 'Z', ctrl, false, false},
      {"Ctrl+Shift+Z", 'Z', ctrl_shift, false, false},
      {"Left", 0x25, none, false, false},
      {"plain R", 'R', none, false, false},
      {"plain 0", '0', none, false, false},
      {"Alt+F4", 0x73, alt, false, false},
      {"Enter", 0x0D, none, false, false},
  };
  // Each key is checked as a release build (third argument true) and as a debug build, both with
  // the fourth argument false.
  for (const auto& c : cases) {
    EXPECT_EQ(browser_key_blocked(c.key, c.mods, true, false), c.release_blocked) << c.name;
    EXPECT_EQ(browser_key_blocked(c.key, c.mods, false, false), c.debug_blocked) << c.name;
  }
  // With zoom keys on, the zoom keys reach the web view.
  EXPECT_FALSE(browser_key_blocked(0xBB, ctrl, true, true));
}

}  // namespace
}  // namespace tovrin::webhost::detail
