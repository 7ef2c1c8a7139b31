/*
 * Checks the startup catalog reader and lookup: the bundled catalog's contents and line endings,
 * messages for rejected texts, the fatal path of load_catalog, the YAML forms it accepts, and how
 * catalog_lookup picks among several matches. Most cases are table-driven and check that an error
 * message contains a fragment rather than equals it.
 */
#include "tovrin/core/catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "bundled_catalog.hpp"
#include "tovrin/base/unicode.hpp"

namespace tovrin::core {
namespace {

// Builds an entry whose id embeds the name after a fixed prefix and which has no publisher, for
// lookup cases that depend only on the name.
StartupEntry user_entry(std::string name) {
  return StartupEntry{"HKCU:Run:" + name, name, std::nullopt, false, true};
}

// A failed parse records a non-fatal failure with the reader's message and yields an empty list,
// so the test keeps running.
std::vector<CatalogEntry> parse_ok(std::string_view text) {
  auto parsed = parse_catalog(text);
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? *parsed : std::vector<CatalogEntry>{};
}

TEST(Catalog, ShippedCatalogLoadsWithEveryEntry) {
  const auto entries = load_catalog();
  // The counts pin the shipped file: any added, removed or reclassified entry changes them.
  ASSERT_EQ(entries.size(), 22u);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const CatalogEntry& e) { return e.essential; }),
            11);
  // The essential entries come first, so the first match is always the answer.
  EXPECT_TRUE(std::is_partitioned(entries.begin(), entries.end(),
                                  [](const CatalogEntry& e) { return e.essential; }));
  // Every match is stored lowercase and every description has exactly two languages; since the map
  // orders its keys, the first is en and the last uk.
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.match, base::to_lower(entry.match));
    ASSERT_EQ(entry.description.size(), 2u) << entry.match;
    EXPECT_EQ(entry.description.begin()->first, "en");
    EXPECT_EQ(entry.description.rbegin()->first, "uk");
  }

  EXPECT_EQ(entries[0], (CatalogEntry{"securityhealth",
                                      "security",
                                      true,
                                      {{"en", "Windows Security"}, {"uk", "Безпека Windows"}}}));
  // With 11 essential entries partitioned first, index 10 is the last essential one and index 21
  // the last entry overall.
  EXPECT_EQ(entries[10],
            (CatalogEntry{"tovrin",
                          "self",
                          true,
                          {{"en",
                            "This app. Opens minimized, so it's ready when something goes "
                            "wrong."},
                           {"uk",
                            "Ця програма. Запускається згорнутою, щоб бути під рукою, якщо "
                            "щось піде не так."}}}));
  EXPECT_EQ(
      entries[21],
      (CatalogEntry{"edgeautolaunch",
                    "browser",
                    false,
                    {{"en", "Opens Edge in the background at startup."},
                     {"uk", "Запускає Edge у фоновому режимі, щойно ви вмикаєте комп'ютер."}}}));
}

// Requires a carriage return before every line feed; 53 lines and a final CR LF pin the file's
// exact line structure.
TEST(Catalog, ShippedTextKeepsItsCrLfLines) {
  // A checkout that rewrote line endings would still parse; this catches it.
  const std::string_view text = catalog_text();
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++lines;
    // The i > 0 check keeps a line feed at byte 0 from reading before the text.
    EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
  }
  EXPECT_EQ(lines, 53u);
  EXPECT_TRUE(text.ends_with("\r\n"));
}

TEST(Catalog, RefusesTextsThatDoNotFit) {
  const std::string item_tail = R"(category: chat, essential: false, description: {en: "a"})";
  // Messages name the path to the bad value, such as entries[0].essential, then the expected type
  // and sometimes a position.
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // a part of the reader's message
  } cases[] = {
      {"syntax error", "entries: [\n", "at line"},
      {"empty text", "", "no YAML document"},
      {"only comments", "# nothing\r\n", "no YAML document"},
      {"second document", "entries: []\r\n---\r\nentries: []\r\n",
       "more than one YAML document at line 3"},
      {"empty second document", "entries: []\n---\n", "more than one YAML document"},
      {"top level sequence", "- entries\n",
       "invalid type: sequence, expected struct StartupCatalog"},
      {"top level text", "entries\n",
       "invalid type: string \"entries\", expected struct StartupCatalog"},
      {"no entries", "other: 1\n", "missing field `entries`"},
      {"entries twice", "entries: []\nentries: []\n", "duplicate field `entries` at line 2"},
      {"entries not a list", "entries: {a: 1}\n",
       "entries: invalid type: map, expected a sequence"},
      {"entries null", "entries:\n", "entries: invalid type: null, expected a sequence"},
      {"item not a mapping", "entries: [steam]\n",
       "entries[0]: invalid type: string \"steam\", expected struct CatalogEntry"},
      {"item without description",
       "entries:\n  - { match: \"steam\", category: launcher, essential: false }\n",
       "entries[0]: missing field `description` at line 2 column 5"},
      {"later item without category",
       "entries:\n  - { match: \"x\", " + item_tail +
           " }\n  - { match: \"y\", essential: false, "
           "description: {} }\n",
       "entries[1]: missing field `category`"},
      {"match twice", "entries:\n  - { match: \"x\", match: \"y\", " + item_tail + " }\n",
       "entries[0]: duplicate field `match`"},
      {"essential twice", "entries:\n  - { match: \"x\", essential: true, " + item_tail + " }\n",
       "entries[0]: duplicate field `essential`"},
      {"quoted boolean",
       "entries:\n  - { match: \"x\", category: chat, essential: \"true\", description: {} }\n",
       "entries[0].essential: invalid type: string \"true\", expected a boolean"},
      {"yes is no boolean",
       "entries:\n  - { match: \"x\", category: chat, essential: yes, description: {} }\n",
       "entries[0].essential: invalid type: string \"yes\", expected a boolean"},
      {"number as boolean",
       "entries:\n  - { match: \"x\", category: chat, essential: 1, description: {} }\n",
       "invalid type: integer `1`, expected a boolean"},
      {"match a list",
       "entries:\n  - { match: [a], category: chat, essential: true, description: {} }\n",
       "entries[0].match: invalid type: sequence, expected a string"},
      {"category missing its value",
       "entries:\n  - { match: \"x\", category: , essential: true, description: {} }\n",
       "entries[0].category: invalid type: null, expected a string"},
      {"description a list",
       "entries:\n  - { match: \"x\", category: chat, essential: true, description: [en] }\n",
       "entries[0].description: invalid type: sequence, expected a map"},
      {"description text a mapping",
       "entries:\n  - { match: \"x\", category: chat, essential: true, description: {en: {a: b}} "
       "}\n",
       "entries[0].description.en: invalid type: map, expected a string"},
      {"language twice",
       "entries:\n  - { match: \"x\", category: chat, essential: true,\n"
       "      description: {en: \"a\", en: \"b\"} }\n",
       "entries[0].description: duplicate entry with key \"en\" at line 3"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_catalog(c.text);
    // ASSERT ends the test at the first text that parses, because reading error() of a success
    // would be invalid.
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_NE(parsed.error().find(c.message), std::string::npos)
        << c.name << ": got \"" << parsed.error() << "\"";
  }
}

// Outside Windows builds, load_catalog with a faulty text must end the process, and its output
// must begin with the fixed prefix and the reader's own message.
TEST(CatalogDeathTest, AFaultyCatalogEndsTheProcessWithTheReadersMessage) {
#ifdef _WIN32
  GTEST_SKIP() << "death tests are unreliable under Wine";
#else
  EXPECT_DEATH(load_catalog("entries: [steam]\n"),
               "^bundled startup catalog is valid: entries\\[0\\]: invalid type: string "
               "\"steam\", expected struct CatalogEntry");
#endif
}

// Shows what the reader tolerates: booleans in any letter case, unknown keys even with nested
// values, an anchor reused by alias, CR LF endings and descriptions in either key order.
TEST(Catalog, AcceptsWhatTheFormAllowsAndSkipsUnknownKeys) {
  const std::string text =
      "# comment\r\n"
      "version: 3\r\n"
      "entries:\r\n"
      "  - { match: \"OneDrive ÄPP\", category: cloud_sync, essential: True, added: 2026-11-02,\r\n"
      "      note: [1, 2], description: &both { uk: \"Синхронізація\", en: \"Sync\" } }\r\n"
      "  - match: plain words\r\n"
      "    category: chat\r\n"
      "    essential: FALSE\r\n"
      "    description: *both\r\n"
      "extra: {nested: true}\r\n";
  const auto entries = parse_ok(text);
  const std::map<std::string, std::string> both{{"en", "Sync"}, {"uk", "Синхронізація"}};
  // match comes back lowercased, non-ASCII letters included, and both entries equal the same
  // two-language map because the alias copies the anchored mapping.
  EXPECT_EQ(entries, (std::vector<CatalogEntry>{{"onedrive äpp", "cloud_sync", true, both},
                                                {"plain words", "chat", false, both}}));
  // An empty entries list is valid and yields no entries.
  EXPECT_TRUE(parse_ok("entries: []\n").empty());
}

TEST(Catalog, LookupPrefersAnEssentialMatchOverAnEarlierOne) {
  const auto entries = parse_ok(
      "entries:\n"
      "  - { match: \"player\", category: media, essential: false, description: {en: a} }\n"
      "  - { match: \"media\", category: media, essential: false, description: {en: b} }\n"
      "  - { match: \"sound\", category: driver, essential: true, description: {en: c} }\n"
      "  - { match: \"über\", category: chat, essential: false, description: {en: d} }\n"
      "  - { match: \"player\", category: driver, essential: true, description: {en: e} }\n");
  // Media Player matches entries 0, 1 and 4 by substring, and 4 wins as the only essential one;
  // Media Sound matches 1 and 2, and 2 wins because it is essential.
  struct Case {
    std::string name;
    const CatalogEntry* expected;
  } cases[] = {
      {"Media Player", &entries[4]},  // non-essential first match, essential later one
      {"Media Centre", &entries[1]},  // only non-essential: the first
      {"Media Sound", &entries[2]},   // the first essential match
      {"ÜBERCHAT", &entries[3]},      // full Unicode lower-casing of the name
      {"Calculator", nullptr},
  };
  // Results are compared by address, so the test checks which element is returned, not just an
  // equal value.
  for (const auto& c : cases) {
    EXPECT_EQ(catalog_lookup(entries, user_entry(c.name)), c.expected) << c.name;
  }
}

// Looks up names in the bundled catalog, where matching ignores case and finds the catalog text
// anywhere in the name or the id.
TEST(Catalog, LookupInTheShippedCatalog) {
  const auto entries = load_catalog();
  struct Case {
    StartupEntry entry;
    const char* match;  // nullptr: no entry
  } cases[] = {
      {user_entry("OneDrive"), "onedrive"},
      {user_entry("oNEdRIVE Setup"), "onedrive"},
      {user_entry("Steam"), "steam"},
      {user_entry("RelanceHelper"), "elan"},  // merely contains the letters: still the driver
      {user_entry("Notepad"), nullptr},
      // The id is tested as well as the name.
      {StartupEntry{"HKLM:Run:SpotifyWebHelper", "Web Helper", std::nullopt, true, true},
       "spotify"},
  };
  // A null match means nothing may be found; otherwise the found entry's match text must equal it.
  for (const auto& c : cases) {
    const CatalogEntry* found = catalog_lookup(entries, c.entry);
    if (!c.match) {
      EXPECT_EQ(found, nullptr) << c.entry.name;
    } else {
      ASSERT_NE(found, nullptr) << c.entry.name;
      EXPECT_EQ(found->match, c.match) << c.entry.name;
    }
  }
}

}  // namespace
}  // namespace tovrin::core
