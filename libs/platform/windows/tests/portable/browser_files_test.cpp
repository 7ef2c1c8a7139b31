/*
 * Tests the browser profile reader against an in-memory file tree, writing each Preferences file
 * as JSON text with helpers that put extension settings and a search URL where the reader looks
 * for them. The profile tests check which Chrome and Edge profiles are read and in what order,
 * which JSON files are refused, how Secure Preferences overrides Preferences and how deep nesting
 * is handled. The extension tests call read_extension directly to check how settings and manifest
 * set each flag and where the name comes from, and the last test checks search_host_of.
 */
#include "browser_files.hpp"

#include <gtest/gtest.h>

#include "memory_fs.hpp"

namespace tovrin::platform_windows {
namespace {

using base::Json;
using core::Browser;
using core::BrowserProfile;
using core::Extension;
using testing::MemoryFs;

// The local app data folder the reader is given; both browsers' User Data folders sit under it.
const std::string kBase = R"(C:\Users\bob\AppData\Local)";
const std::string kChrome = kBase + R"(\Google\Chrome\User Data)";
const std::string kEdge = kBase + R"(\Microsoft\Edge\User Data)";

// An id of 32 copies of one letter; the Extensions cases show that 31 or 33 letters, an upper-case
// letter or a q are refused.
std::string id_of(char c) {
  return std::string(32, c);
}

// A Preferences document whose extension settings are `settings`.
std::string prefs(const Json& settings, const std::string& search_url = "") {
  // Extension settings go under extensions.settings, and a search URL, when given, under
  // default_search_provider_data.template_url_data.url.
  Json doc = {{"extensions", {{"settings", settings}}}};
  if (!search_url.empty()) {
    doc["default_search_provider_data"] = {{"template_url_data", {{"url", search_url}}}};
  }
  return doc.dump();
}

// A manifest inside the settings is one place the reader takes it from; the other is a version
// folder under Extensions.
Json with_manifest(Json settings, Json manifest) {
  settings["manifest"] = std::move(manifest);
  return settings;
}

std::vector<BrowserProfile> read(const MemoryFs& fs) {
  return read_browser_profiles(fs, kBase);
}

TEST(BrowserProfiles, ProfilesOfChromeThenEdgeWithTheirSearchHost) {
  MemoryFs fs;
  // The expected host comes from this URL, lower-cased and without its port.
  fs.file(kEdge + R"(\Default\Preferences)",
          prefs(Json::object(), "https://Search.Example.COM:8080/s?q={searchTerms}"));
  fs.file(kChrome + R"(\Profile 2\Preferences)",
          prefs({{id_of('a'), with_manifest({}, {{"name", "Tab Helper"}})}}, "no-scheme"));
  // A Guest Profile is not read.
  fs.file(kChrome + R"(\Guest Profile\Preferences)", prefs(Json::object()));
  // Broken JSON leaves this profile out rather than failing the whole read.
  fs.file(kChrome + R"(\Default\Preferences)", "{ half-written");

  auto profiles = read(fs);
  // Only Chrome's Profile 2 and Edge's Default remain, with Chrome first.
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].browser, Browser::chrome);
  ASSERT_EQ(profiles[0].extensions.size(), 1u);
  // Settings holding only a manifest give an enabled extension with the other three flags false.
  EXPECT_EQ(profiles[0].extensions[0],
            (Extension{id_of('a'), "Tab Helper", true, false, false, false}));
  // "no-scheme" has no "://", so there is no host.
  EXPECT_EQ(profiles[0].search_host, std::nullopt);
  EXPECT_EQ(profiles[1].browser, Browser::edge);
  EXPECT_EQ(profiles[1].search_host, "search.example.com");
}

TEST(BrowserProfiles, NeitherBrowserInstalledIsAnEmptyList) {
  MemoryFs fs;
  // The base folder exists but holds neither browser.
  fs.folder(kBase);
  EXPECT_TRUE(read(fs).empty());
}

TEST(BrowserProfiles, SecurePreferencesReplaceAnExtensionsWholeSettings) {
  MemoryFs fs;
  const std::string a = id_of('a'), b = id_of('b');
  fs.file(kChrome + R"(\Default\Preferences)",
          prefs({{a, with_manifest({{"location", 3}}, {{"name", "From Prefs"}})},
                 {b, with_manifest({}, {{"name", "Only In Prefs"}})}}));
  // The secure entry for `a` has no manifest and no version folder: the extension drops out,
  // rather than borrowing the manifest from Preferences.
  fs.file(kChrome + R"(\Default\Secure Preferences)", prefs({{a, {{"location", 1}}}}));
  auto profiles = read(fs);
  ASSERT_EQ(profiles.size(), 1u);
  ASSERT_EQ(profiles[0].extensions.size(), 1u);
  // b has no secure entry, so its Preferences settings still apply.
  EXPECT_EQ(profiles[0].extensions[0].id, b);
}

TEST(BrowserProfiles, JsonFilesMustBePlainDocumentsWithinTheSizeLimit) {
  MemoryFs fs;
  // Starts with a UTF-8 byte order mark: refused.
  fs.file(kChrome + R"(\Default\Preferences)", "\xEF\xBB\xBF" + prefs(Json::object()));
  fs.file(kChrome + R"(\Profile 1\Preferences)",
          prefs(Json::object()) + std::string(kMaxJsonFile, ' '));
  // White space before and after the document is allowed.
  fs.file(kChrome + R"(\Profile 2\Preferences)", " \r\n" + prefs(Json::object()) + "\n\t");
  // Text after the document: refused.
  fs.file(kChrome + R"(\Profile 3\Preferences)", prefs(Json::object()) + " x");
  // Only Profile 2 is read.
  EXPECT_EQ(read(fs).size(), 1u);
}

TEST(BrowserProfiles, ANameGivenTwiceKeepsItsLastValue) {
  MemoryFs fs;
  fs.file(kChrome + R"(\Default\Preferences)",
          R"({"default_search_provider_data":{"template_url_data":{"url":"https://first.example/"}},
              "default_search_provider_data":{"template_url_data":{"url":"https://last.example/"}}})");
  // The repeated name is not an error, and the second value replaces the first.
  auto profiles = read(fs);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].search_host, "last.example");
}

// A JSON text holding `inner` under `depth` levels of arrays and objects, as a hostile or broken
// file may.
std::string nested_in(std::size_t depth, const std::string& inner) {
  // Even levels open an object under "x" and odd ones an array, closed in reverse: depth 3 around
  // "1" gives {"x":[{"x":1}]}.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "[" : R"({"x":)";
  text += inner;
  for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "]" : "}";
  return text;
}

TEST(BrowserProfiles, FilesNestedPastTheLimitAreLeftOutAndTheRestStillRead) {
  MemoryFs fs;
  const std::string a = id_of('a'), b = id_of('b'), c = id_of('c');
  // Deep inside an extension's settings (which the reader copies): the whole profile drops out.
  fs.file(kChrome + R"(\Default\Preferences)",
          R"({"extensions":{"settings":{")" + a + R"(":{"x":)" + nested_in(1000000, "1") + "}}}}");
  // A deep manifest leaves its extension out, a deep messages file gives the id as the name, a
  // deep Secure Preferences counts as missing.
  const std::string profile = kChrome + R"(\Profile 1)";
  fs.file(profile + R"(\Preferences)",
          prefs({{a, Json::object()}, {b, Json::object()}, {c, Json::object()}}));
  // Too deep, so it counts as missing; a keeps its Preferences entry and gets the Kept manifest
  // from its version folder.
  fs.file(profile + R"(\Secure Preferences)",
          R"({"extensions":{"settings":{")" + a + R"(":)" + nested_in(20000, "{}") + "}}}");
  fs.file(profile + R"(\Extensions\)" + a + R"(\1.0_0\manifest.json)", R"({"name":"Kept"})");
  fs.file(profile + R"(\Extensions\)" + b + R"(\1.0_0\manifest.json)", nested_in(20000, "{}"));
  fs.file(profile + R"(\Extensions\)" + c + R"(\1.0_0\manifest.json)", R"({"name":"__MSG_n__"})");
  fs.file(profile + R"(\Extensions\)" + c + R"(\1.0_0\_locales\en\messages.json)",
          R"({"n":{"message":"Named"},"deep":)" + nested_in(20000, "1") + "}");
  // Exactly as deep as the limit allows is still read (four levels above the manifest).
  fs.file(kEdge + R"(\Default\Preferences)", prefs(Json::object(), "https://edge.example/") + "\n");
  // nested_in gives kMaxJsonDepth - 5 containers plus the inner {}, and root, extensions, settings
  // and a's settings add four, making exactly kMaxJsonDepth; Json::parse accepts that depth too.
  fs.file(kEdge + R"(\Default\Secure Preferences)",
          prefs({{a, with_manifest({}, Json::parse(nested_in(base::kMaxJsonDepth - 5, "{}")))}}));

  auto profiles = read(fs);
  // Chrome's Default drops out for its deep settings, leaving Chrome's Profile 1 and Edge's
  // Default.
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].browser, Browser::chrome);
  // b is gone because its manifest is too deep.
  ASSERT_EQ(profiles[0].extensions.size(), 2u);
  EXPECT_EQ(profiles[0].extensions[0], (Extension{a, "Kept", true, false, false, false}));
  EXPECT_EQ(profiles[0].extensions[1], (Extension{c, c, true, false, false, false}));
  EXPECT_EQ(profiles[1].browser, Browser::edge);
  EXPECT_EQ(profiles[1].search_host, "edge.example");
  ASSERT_EQ(profiles[1].extensions.size(), 1u);
  // The manifest at the limit is read but has no name, so the id is used.
  EXPECT_EQ(profiles[1].extensions[0].name, a);
}

// One row: a label printed on failure, the id and settings passed in, and the expected result,
// where nullopt means the extension is left out.
struct ExtensionCase {
  const char* what;
  std::string id;
  Json settings;
  std::optional<Extension> want;  // with the name the manifest gives
};

// The expected extension, built in the order of these parameters; the defaults match id_of('a')
// and the manifest name X.
Extension ext(bool enabled, bool from_store, bool all_sites, bool other,
              std::string id = id_of('a'), std::string name = "X") {
  return {std::move(id), std::move(name), enabled, from_store, all_sites, other};
}

TEST(Extensions, SettingsAndManifestDecideTheFlags) {
  const Json m = {{"name", "X"}};
  // Store URLs are recognised by containing these markers; the first store row shows the URL
  // counts even with from_webstore false.
  const std::string store = "https://" + std::string(kChromeStoreMarker) + "?response=redirect";
  const std::string edge_store = "https://" + std::string(kEdgeStoreMarker) + "/v1/crx";
  // Locations 5, 9 and 10 and a true by-default or by-OEM flag leave the extension out, 2 and 3
  // set the last flag, and text or negative values are ignored. disable_reasons of 8 or [1], or
  // state 0, turn enabled off. An all-sites pattern in permissions, host_permissions or any
  // content script sets all_sites, but narrower, capitalised or non-text entries do not.
  const ExtensionCase cases[] = {
      {"31 letters", std::string(31, 'a'), with_manifest({}, m), std::nullopt},
      {"33 letters", std::string(33, 'a'), with_manifest({}, m), std::nullopt},
      {"upper case", "A" + std::string(31, 'a'), with_manifest({}, m), std::nullopt},
      {"letter q", "q" + std::string(31, 'a'), with_manifest({}, m), std::nullopt},
      {"component", id_of('a'), with_manifest({{"location", 5}}, m), std::nullopt},
      {"policy", id_of('a'), with_manifest({{"location", 9}}, m), std::nullopt},
      {"external component", id_of('a'), with_manifest({{"location", 10}}, m), std::nullopt},
      {"by default", id_of('a'), with_manifest({{"was_installed_by_default", true}}, m),
       std::nullopt},
      {"by oem", id_of('a'), with_manifest({{"was_installed_by_oem", true}}, m), std::nullopt},
      {"by default as text", id_of('a'), with_manifest({{"was_installed_by_default", "true"}}, m),
       ext(true, false, false, false)},
      {"no location", id_of('a'), with_manifest({}, m), ext(true, false, false, false)},
      {"registry", id_of('a'), with_manifest({{"location", 3}}, m), ext(true, false, false, true)},
      {"pref file", id_of('a'), with_manifest({{"location", 2}}, m), ext(true, false, false, true)},
      {"location as text", id_of('a'), with_manifest({{"location", "5"}}, m),
       ext(true, false, false, false)},
      {"negative location", id_of('a'), with_manifest({{"location", -5}}, m),
       ext(true, false, false, false)},
      {"reasons 0, state 1", id_of('a'), with_manifest({{"disable_reasons", 0}, {"state", 1}}, m),
       ext(true, false, false, false)},
      {"reasons [], state 0", id_of('a'),
       with_manifest({{"disable_reasons", Json::array()}, {"state", 0}}, m),
       ext(false, false, false, false)},
      {"reasons [1], state 1", id_of('a'),
       with_manifest({{"disable_reasons", {1}}, {"state", 1}}, m), ext(false, false, false, false)},
      {"reasons 8", id_of('a'), with_manifest({{"disable_reasons", 8}}, m),
       ext(false, false, false, false)},
      {"store url, from_webstore false", id_of('a'),
       with_manifest({{"from_webstore", false}}, {{"name", "X"}, {"update_url", store}}),
       ext(true, true, false, false)},
      {"edge store url", id_of('a'), with_manifest({}, {{"name", "X"}, {"update_url", edge_store}}),
       ext(true, true, false, false)},
      {"from_webstore", id_of('a'), with_manifest({{"from_webstore", true}}, m),
       ext(true, true, false, false)},
      {"all urls", id_of('a'),
       with_manifest({}, {{"name", "X"}, {"permissions", {"tabs", "<all_urls>"}}}),
       ext(true, false, true, false)},
      {"host permissions", id_of('a'),
       with_manifest({}, {{"name", "X"}, {"host_permissions", {"*://*/*"}}}),
       ext(true, false, true, false)},
      {"content script", id_of('a'),
       with_manifest(
           {}, {{"name", "X"},
                {"content_scripts",
                 {{{"matches", {"https://mail.example/*"}}}, {{"matches", {"https://*/*"}}}}}}),
       ext(true, false, true, false)},
      {"narrow or capitalised patterns", id_of('a'),
       with_manifest({}, {{"name", "X"},
                          {"permissions", {"https://*/path", "HTTPS://*/*", 5}},
                          {"content_scripts", {{{"matches", {"*://*.example/*"}}}}}}),
       ext(true, false, false, false)},
      {"no manifest name", id_of('a'), with_manifest({}, Json::object()),
       ext(true, false, false, false, id_of('a'), id_of('a'))},
      {"empty name", id_of('a'), with_manifest({}, {{"name", ""}}),
       ext(true, false, false, false, id_of('a'), "")},
      {"unclosed message", id_of('a'), with_manifest({}, {{"name", "__MSG_appName"}}),
       ext(true, false, false, false, id_of('a'), "__MSG_appName")},
  };
  // No files exist, so no version folder is found and each manifest comes from its settings; a
  // missing name gives the id, an empty one stays empty, and an unclosed __MSG_ is kept as text.
  MemoryFs fs;
  for (const auto& c : cases) {
    auto got = read_extension(fs, kChrome + R"(\Default)", c.id, c.settings);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(Extensions, ManifestAndLocalisedNameComeFromTheNewestVersionFolderByName) {
  MemoryFs fs;
  const std::string profile = kChrome + R"(\Default)";
  const std::string dir = profile + R"(\Extensions\)" + id_of('c');
  // Version folders compare as text, so 1.9.0_0 beats 1.10.0_0 because '9' sorts after '1'.
  fs.file(dir + R"(\1.10.0_0\manifest.json)", R"({"name":"Old"})");
  // The name points at a message in the uk locale, given as default.
  fs.file(dir + R"(\1.9.0_0\manifest.json)", R"({"name":"__MSG_AppName__","default_locale":"uk"})");
  fs.file(dir + R"(\1.9.0_0\_locales\uk\messages.json)",
          R"({"appname":{"message":"Помічник"},"zzz":{"message":"no"}})");
  // A plain file is skipped even though its name sorts last.
  fs.file(dir + R"(\2.0.0_0)", "a file, not a version folder");

  auto got = read_extension(fs, profile, id_of('c'), Json::object());
  ASSERT_TRUE(got);
  // The key lookup ignores case: __MSG_AppName__ finds appname.
  EXPECT_EQ(got->name, "Помічник");
}

TEST(Extensions, AMessageNameThatCannotBeResolvedFallsBackToTheId) {
  MemoryFs fs;
  const std::string profile = kChrome + R"(\Default)";
  const std::string dir = profile + R"(\Extensions\)" + id_of('d') + R"(\1.0_0)";
  fs.file(dir + R"(\manifest.json)", R"({"name":"__MSG_name__"})");
  // No _locales folder at all.
  auto got = read_extension(fs, profile, id_of('d'), Json::object());
  ASSERT_TRUE(got);
  // With no _locales folder, the id stands in for the name.
  EXPECT_EQ(got->name, id_of('d'));

  // No default_locale is given, yet the en messages are read; a message that is not text still
  // gives the id.
  fs.file(dir + R"(\_locales\en\messages.json)", R"({"name":{"message":7}})");
  EXPECT_EQ(read_extension(fs, profile, id_of('d'), Json::object())->name, id_of('d'));
  fs.file(dir + R"(\_locales\en\messages.json)", R"({"NAME":{"message":""}})");
  // An empty message is used as it is, and the key NAME matches __MSG_name__.
  EXPECT_EQ(read_extension(fs, profile, id_of('d'), Json::object())->name, "");
}

TEST(Extensions, WithoutAManifestAnywhereTheExtensionIsLeftOut) {
  MemoryFs fs;
  const std::string profile = kChrome + R"(\Default)";
  // A version folder without manifest.json and no manifest in the settings: left out.
  fs.folder(profile + R"(\Extensions\)" + id_of('e') + R"(\1.0_0)");
  EXPECT_EQ(read_extension(fs, profile, id_of('e'), Json::object()), std::nullopt);
  // A manifest that is not an object counts as none.
  EXPECT_EQ(read_extension(fs, profile, id_of('f'), {{"manifest", "not an object"}}), std::nullopt);
}

TEST(SearchHost, TakesTheHostBetweenSchemeAndPortPathOrQuery) {
  // The host ends at ':', '/' or '?' and is lower-cased. It keeps user info and '#' and comes
  // after the first "://". An empty host or no scheme gives nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://www.Example.com/search?q={searchTerms}", "www.example.com"},
      {"https://search.example:8443/path", "search.example"},
      {"http://host?x=1", "host"},
      {"https://user@host.example/", "user@host.example"},
      {"https://a#b/c", "a#b"},
      {"x://first://second/", "first"},
      {"https:///path", std::nullopt},
      {"www.example.com/search", std::nullopt},
  };
  for (const auto& [url, want] : cases) EXPECT_EQ(search_host_of(url), want) << url;
}

}  // namespace
}  // namespace tovrin::platform_windows
