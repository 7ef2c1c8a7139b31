/*
 * Tests the command bodies by calling them directly against a scripted sample PC, without the
 * host. Preview planning is checked on embedded recipes and on a catalog built from one inline
 * recipe file, whose second step has to read the PC. fail_next makes the next call of an operation
 * fail, to check how platform errors become answer text. gate_next with a Gate holds a PC call
 * open, so overlapping scans can be observed.
 */
#include <gtest/gtest.h>

#include <future>

#include "support.hpp"

namespace tovrin::shell {
namespace {

using core::PlatformError;
using namespace testing;

// A recipe whose second step reads the PC to describe itself, which the embedded catalog lacks.
const actions::RecipeCatalog& proxy_then_startup_catalog() {
  // The items parameter must be a list of 1 to 20 strings. The second step receives it through the
  // {{params.items}} template.
  static constexpr actions::RecipeFile kFiles[] = {
      {"proxy_then_startup",
       "id: proxy_then_startup\ntitle_key: t\nrisk: low\nrequires_admin: false\n"
       "params:\n  items:\n    type: list\n    of: string\n    min: 1\n    max: 20\n"
       "steps:\n  - action: network.clear_proxy\n  - action: startup.disable\n"
       "    with:\n      items: \"{{params.items}}\"\n"},
  };
  // A function-local static, built once on first use, so every test shares the same catalog.
  static const actions::RecipeCatalog catalog = catalog_of(kFiles);
  return catalog;
}

TEST(PreviewFix, ListsEveryStepsChangeKeysAndChangesNothing) {
  auto pc = ScriptedPc::sample();
  // A snapshot of the PC's state before any previews, compared at the end to show that none of
  // them changed anything.
  const std::string before = pc->describe();
  struct Case {
    const char* recipe;
    const char* params;
    const char* keys;
    bool reversible;
  };
  const Case cases[] = {
      {"flush_dns", "{}", R"(["action.network.flush_dns"])", false},
      // null stands for "no parameters" and reaches planning as it is.
      {"flush_dns", "null", R"(["action.network.flush_dns"])", false},
      {"clear_proxy", "{}", R"(["action.network.clear_proxy"])", true},
      {"free_disk_space", R"({"areas":["crash_dumps","user_temp"]})",
       R"(["action.disk_clean.area.crash_dumps","action.disk_clean.area.user_temp"])", false},
      {"disable_startup_items", R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam"]})",
       R"(["action.startup_disable.item:Spotify","action.startup_disable.item:Steam"])", true},
      // Entries that no longer exist describe no change.
      {"disable_startup_items", R"({"items":["HKCU:Run:Gone"]})", "[]", true},
  };
  // Changes are listed step by step in the recipe's order, each one a message key. An entry that
  // no longer exists, as in the Gone case, adds no key, but the recipe stays reversible.
  for (const auto& c : cases) {
    const auto preview = preview_fix(c.recipe, from_text(c.params), *pc);
    ASSERT_TRUE(preview) << c.recipe << ": " << preview.error();
    EXPECT_EQ(base::to_compact_text((*preview)["changes"]), c.keys) << c.recipe;
    EXPECT_EQ((*preview)["reversible"], c.reversible) << c.recipe;
  }
  // Beyond leaving the state unchanged, the only PC calls allowed are reads of the startup
  // entries.
  EXPECT_EQ(pc->describe(), before);
  for (const auto& call : pc->calls()) EXPECT_EQ(call.op, Op::startup_entries);
}

// Both an unknown recipe and a missing parameter are refused with an "invalid params:" prefix.
TEST(PreviewFix, PlanningRefusalsCarryTheActionErrorText) {
  auto pc = ScriptedPc::sample();
  const std::pair<const char*, const char*> cases[] = {
      {"nope", "invalid params: unknown recipe nope"},
      {"free_disk_space", "invalid params: missing param areas"},
  };
  for (const auto& [recipe, text] : cases) {
    auto result = preview_fix(recipe, Json::object(), *pc);
    ASSERT_FALSE(result) << recipe;
    EXPECT_EQ(result.error(), text);
  }
}

TEST(PreviewFix, ALaterStepsFailureRefusesTheWholePreview) {
  auto pc = ScriptedPc::sample();
  const Json params = from_text(R"({"items":["HKCU:Run:Spotify"]})");
  ASSERT_EQ(compact(preview_fix_with_catalog(proxy_then_startup_catalog(), "proxy_then_startup",
                                             params, *pc)),
            R"({"changes":["action.network.clear_proxy","action.startup_disable.item:Spotify"],)"
            R"("reversible":true})");

  // Only the second step reads startup entries, so this failure comes after the first step has
  // planned successfully. Even so, the whole preview fails and carries the OS error's text.
  pc->fail_next(Op::startup_entries, PlatformError::os("registry unreadable"));
  auto result =
      preview_fix_with_catalog(proxy_then_startup_catalog(), "proxy_then_startup", params, *pc);
  ASSERT_FALSE(result) << base::to_compact_text(*result);
  EXPECT_EQ(result.error(), "os error: registry unreadable");
}

TEST(SimpleCommands, PassTheValueToThePlatformAndAnswerNullOrItsErrorText) {
  auto pc = ScriptedPc::sample();
  // Clears any calls made so far, so the log holds exactly these three calls, in call order.
  pc->clear_calls();
  EXPECT_EQ(compact(open_website(core::Site::speedtest, *pc)), "null");
  EXPECT_EQ(compact(open_system_page(core::SystemPage::wifi, *pc)), "null");
  EXPECT_EQ(compact(restart_computer(*pc)), "null");
  EXPECT_EQ(call_texts(pc->calls()),
            (std::vector<std::string>{"open_website speedtest", "open_system_page wifi",
                                      "restart_computer"}));

  // One failure is armed for each operation. Each is turned into its platform error's message
  // rather than the null answer.
  pc->fail_next(Op::restart_computer, PlatformError::needs_admin());
  pc->fail_next(Op::open_website, PlatformError::not_found("browser"));
  pc->fail_next(Op::open_system_page, PlatformError::not_supported());
  EXPECT_EQ(restart_computer(*pc).error(), "needs administrator rights");
  EXPECT_EQ(open_website(core::Site::wiztree, *pc).error(), "item not found: browser");
  EXPECT_EQ(open_system_page(core::SystemPage::power, *pc).error(),
            "not supported on this platform");
}

TEST(DefenderScan, AnswersWhetherThreatsWereFoundOrTheScannersError) {
  EXPECT_EQ(compact(defender_scan_job(
                *sample_pc_with([](Json& d) { d["defender_scan"] = {{"finds_threats", false}}; }))),
            "false");
  EXPECT_EQ(compact(defender_scan_job(
                *sample_pc_with([](Json& d) { d["defender_scan"] = {{"finds_threats", true}}; }))),
            "true");
  // When the scanner is marked as not installed, the scan is refused as not supported.
  auto missing =
      sample_pc_with([](Json& d) { d["defender_scan"] = {{"scanner_installed", false}}; });
  EXPECT_EQ(defender_scan_job(*missing).error(), "not supported on this platform");
}

// Two gates are queued for the same operation, and each scan is held in one of them. The test can
// only pass if both scans are inside the scanner together, so the scan job must not run scans one
// at a time.
TEST(DefenderScan, TwoScansRunAtOnce) {
  auto pc = sample_pc_with([](Json& d) { d["defender_scan"] = {{"finds_threats", false}}; });
  auto first = std::make_shared<test_support::Gate>();
  auto second = std::make_shared<test_support::Gate>();
  pc->gate_next(Op::defender_quick_scan, first);
  pc->gate_next(Op::defender_quick_scan, second);
  auto a = std::async(std::launch::async, [&] { return defender_scan_job(*pc); });
  auto b = std::async(std::launch::async, [&] { return defender_scan_job(*pc); });
  // Both reach the scanner before either is let go.
  first->wait_entered();
  second->wait_entered();
  first->release();
  second->release();
  EXPECT_EQ(compact(a.get()), "false");
  EXPECT_EQ(compact(b.get()), "false");
}

}  // namespace
}  // namespace tovrin::shell
