/*
 * Checks how raw startup entries become page items. The class and description come from the loaded
 * catalog. Whether the page may change an entry depends on its hive, the helper flag and, for
 * machine-wide entries, the name rules of the helper service. The tests also pin an item's JSON
 * field order, the mapping of a probe's startup list to items, and the thirty-day filter on
 * installed programs.
 */
#include "tovrin/core/startup_view.hpp"

#include <gtest/gtest.h>

#include "loaded_catalog.hpp"

namespace tovrin::core {
namespace {

// Builds an entry whose id is the hive prefix plus the name, e.g. entry("Steam", true) gives id
// "HKLM:Run:Steam"; it is enabled and has no publisher unless told otherwise.
StartupEntry entry(std::string name, bool machine, bool enabled = true,
                   std::optional<std::string> publisher = std::nullopt) {
  return StartupEntry{(machine ? "HKLM:Run:" : "HKCU:Run:") + name, name, std::move(publisher),
                      machine, enabled};
}

// Across these cases, an essential entry is never changeable and a user entry is changeable with
// or without the helper. A machine entry is changeable only with the helper and a name the service
// accepts: "Steam" plus 250 bytes (255) passes, plus 251 bytes (256) does not.
TEST(StartupView, ClassAndWhetherThePageMayChangeIt) {
  // Each case runs one entry through classify_startup with or without the helper and states the
  // class and changeability it must get.
  struct Case {
    StartupEntry entry;
    bool helper;
    StartupClass expected_class;
    bool can_change;
    const char* english;  // nullptr: no description
  } cases[] = {
      {entry("OneDrive", false), true, StartupClass::essential, false,
       "Keeps your files backed up to OneDrive."},
      {entry("SecurityHealth", true), true, StartupClass::essential, false, "Windows Security"},
      {entry("Steam", true), true, StartupClass::candidate, true,
       "Game store. Opens when you start a game."},
      {entry("Steam", true), false, StartupClass::candidate, false,
       "Game store. Opens when you start a game."},
      {entry("Steam", false), false, StartupClass::candidate, true,
       "Game store. Opens when you start a game."},
      {entry("Steam", false, false), false, StartupClass::candidate, true,
       "Game store. Opens when you start a game."},
      {entry("Backup Agent", false), false, StartupClass::unknown, true, nullptr},
      {entry("Backup Agent", true), false, StartupClass::unknown, false, nullptr},
      {entry("Backup Agent", true), true, StartupClass::unknown, true, nullptr},
      // Machine-wide names the helper service refuses are shown but never offered.
      {entry("Steam/Beta", true), true, StartupClass::candidate, false,
       "Game store. Opens when you start a game."},
      {entry("Steam\\Beta", true), true, StartupClass::candidate, false,
       "Game store. Opens when you start a game."},
      {entry("Steam" + std::string(251, 'x'), true), true, StartupClass::candidate, false,
       "Game store. Opens when you start a game."},
      {entry("Steam" + std::string(250, 'x'), true), true, StartupClass::candidate, true,
       "Game store. Opens when you start a game."},
      {entry("Steam\x7f", true), true, StartupClass::candidate, false,
       "Game store. Opens when you start a game."},
      // The user's own entries are switched without the service: its rules do not apply.
      {entry("Steam/Beta", false), false, StartupClass::candidate, true,
       "Game store. Opens when you start a game."},
  };
  for (const auto& c : cases) {
    // Several cases share an id, so the label also names the helper flag to tell a failing case
    // apart.
    const std::string label = c.entry.id + (c.helper ? " with helper" : " without helper");
    const StartupItem item = classify_startup(c.entry, loaded_catalog(), c.helper);
    EXPECT_EQ(item.id, c.entry.id) << label;
    EXPECT_EQ(item.name, c.entry.name) << label;
    // The item copies id, name and enabled from the entry unchanged, whatever its class.
    EXPECT_EQ(item.enabled, c.entry.enabled) << label;
    EXPECT_EQ(item.startup_class, c.expected_class) << label;
    EXPECT_EQ(item.can_change, c.can_change) << label;
    if (c.english) {
      ASSERT_TRUE(item.description) << label;
      // A described entry carries exactly two languages; the JSON test below shows them as en and
      // uk.
      EXPECT_EQ(item.description->at("en"), c.english) << label;
      EXPECT_EQ(item.description->size(), 2u) << label;
    } else {
      EXPECT_FALSE(item.description) << label;
    }
  }
}

// Pins the key order id, name, publisher, enabled, class, description, can_change, with an absent
// publisher or description written as null rather than left out.
TEST(StartupView, ItemJsonKeepsFieldOrder) {
  const StartupItem known = classify_startup(entry("Steam", false), loaded_catalog(), false);
  EXPECT_EQ(base::to_compact_text(startup_item_to_json(known)),
            R"({"id":"HKCU:Run:Steam","name":"Steam","publisher":null,"enabled":true,)"
            R"("class":"candidate","description":{"en":"Game store. Opens when you start a game.",)"
            R"("uk":"Магазин ігор. Відкриється, коли ви запустите гру."},"can_change":true})");
  // A disabled machine-wide entry classified without the helper: enabled is false, can_change is
  // false, and the publisher given to entry is kept.
  const StartupItem unknown =
      classify_startup(entry("Agent", true, false, "Acme"), loaded_catalog(), false);
  EXPECT_EQ(base::to_compact_text(startup_item_to_json(unknown)),
            R"({"id":"HKLM:Run:Agent","name":"Agent","publisher":"Acme","enabled":false,)"
            R"("class":"unknown","description":null,"can_change":false})");
}

TEST(StartupView, ItemsFollowTheStartupListAndHelperFlag) {
  ProbeResults probes;
  // With no startup list probed there are no items.
  EXPECT_TRUE(startup_items(probes, loaded_catalog()).empty());
  probes.startup = std::vector<StartupEntry>{entry("Zoom", true), entry("Realtek Audio", false)};
  probes.helper_available = true;
  // Each item is classified with the probe's helper_available flag, and items keep the startup
  // list's order.
  const auto items = startup_items(probes, loaded_catalog());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], classify_startup(entry("Zoom", true), loaded_catalog(), true));
  EXPECT_EQ(items[1].startup_class, StartupClass::essential);
}

TEST(StartupView, RecentAppsAreThoseOfTheLastThirtyDaysInListOrder) {
  ProbeResults probes;
  // No installed-app list probed gives no recent apps.
  EXPECT_TRUE(select_recent_apps(probes).empty());
  probes.installed_apps = std::vector<InstalledApp>{
      {"Thirty", "Microsoft", 30}, {"Thirty-one", "Vendor", 31}, {"Unknown age", std::nullopt, {}},
      {"Today", std::nullopt, 0},  {"Week", "Vendor", 7},
  };
  // Only apps with a known days_ago of at most 30 stay: 30, 0 and 7 are kept, while 31 and the
  // unknown age are dropped. The result keeps list order rather than sorting by age.
  EXPECT_EQ(select_recent_apps(probes),
            (std::vector<InstalledApp>{
                {"Thirty", "Microsoft", 30}, {"Today", std::nullopt, 0}, {"Week", "Vendor", 7}}));
}

}  // namespace
}  // namespace tovrin::core
