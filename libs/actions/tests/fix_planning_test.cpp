/*
 * Tests plan_fix, which turns a recipe id and its JSON parameters into steps bound to registry
 * actions, plus helpers that judge reversibility from action ids and total freed bytes from
 * journal steps. Refusals are checked by their exact text, and successful plans by the arguments
 * filled in from the parameters. A hand-built catalog covers spec forms no embedded recipe uses.
 * The helper tests run the same ids through planned steps and journaled steps and expect the same
 * answer.
 */
#include "tovrin/actions/fix_planning.hpp"

#include <gtest/gtest.h>

#include "tovrin/testing/json_fixture.hpp"

namespace tovrin::actions {
namespace {

using base::Json;

// Parameters arrive as JSON text from the page; the cases are written the same way.
using test_support::from_text;

// Builds n copies of unit. For example, repeat("x", 301) is one letter over the item length that
// the refusals test.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// Builds JSON array text of n distinct ids. For example, n = 2 gives
// ["HKCU:Run:A0","HKCU:Run:A1"]. Only the first item has no leading comma. Twenty ids plan and
// twenty-one are refused.
std::string id_list(std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i)
    out += (i ? ",\"HKCU:Run:A" : "\"HKCU:Run:A") + std::to_string(i) + "\"";
  return out + "]";
}

// The first fault found decides the text. Unknown params are reported before missing or bad
// values: {"zzz":1,"areas":5} names zzz. In {"b":1,"a":2}, a is reported although it is written
// second. Items are judged in order, so ["",5] fails on the empty text and [5,""] fails on the
// number.
TEST(PlanFix, Refusals) {
  struct Case {
    std::string recipe;
    std::string params;
    // This is the text after "invalid params: ". Every refusal must also be of kind InvalidParams.
    std::string text;  // after "invalid params: "
  } cases[] = {
      {"nope", "null", "unknown recipe nope"},
      {"Flush_dns", "null", "unknown recipe Flush_dns"},
      {"flush_dns", "[]", "params must be an object"},
      {"flush_dns", "\"x\"", "params must be an object"},
      {"flush_dns", "0", "params must be an object"},
      {"flush_dns", R"({"b":1,"a":2})", "unknown param a"},
      {"free_disk_space", "{}", "missing param areas"},
      {"free_disk_space", R"({"zzz":1,"areas":5})", "unknown param zzz"},
      {"free_disk_space", R"({"areas":5,"bytes":-1})", "areas: not a list"},
      // bytes: only digits alone, up to the maximum.
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":100000000000001})",
       "bytes: not a number up to 100000000000000"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":-1})",
       "bytes: not a number up to 100000000000000"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":-0})",
       "bytes: not a number up to 100000000000000"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":1.0})",
       "bytes: not a number up to 100000000000000"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":1e2})",
       "bytes: not a number up to 100000000000000"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":18446744073709551616})",
       "bytes: not a number up to 100000000000000"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":"5"})",
       "bytes: not a number up to 100000000000000"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":null})",
       "bytes: not a number up to 100000000000000"},
      // areas
      {"free_disk_space", R"({"areas":[]})", "areas: needs 1..=3 items"},
      {"free_disk_space", R"({"areas":["user_temp","user_temp","user_temp","user_temp"]})",
       "areas: needs 1..=3 items"},
      {"free_disk_space", R"({"areas":["user_temp","downloads"]})", "areas: item not allowed"},
      {"free_disk_space", R"({"areas":["User_temp"]})", "areas: item not allowed"},
      {"free_disk_space", R"({"areas":["user_temp",1]})", "areas: items must be text"},
      {"free_disk_space", R"({"areas":"user_temp"})", "areas: not a list"},
      {"free_disk_space", R"({"areas":["user_temp"],"bytes":true,"zz":1})", "unknown param zz"},
      // items: length in scalar values, controls C0, DEL and C1.
      {"disable_startup_items", R"({"items":)" + id_list(21) + "}", "items: needs 1..=20 items"},
      {"disable_startup_items", R"({"items":["a",")" + repeat("x", 301) + "\"]}",
       "items: item not allowed"},
      {"disable_startup_items", R"({"items":[""]})", "items: item not allowed"},
      {"disable_startup_items", R"({"items":["a\tb"]})", "items: item not allowed"},
      {"disable_startup_items", R"({"items":["a\nb"]})", "items: item not allowed"},
      {"disable_startup_items", R"({"items":["a\u007fb"]})", "items: item not allowed"},
      {"disable_startup_items", R"({"items":["a\u0085b"]})", "items: item not allowed"},
      {"disable_startup_items", R"({"items":["a\u009fb"]})", "items: item not allowed"},
      {"disable_startup_items", R"({"items":["", 5]})", "items: item not allowed"},
      {"disable_startup_items", R"({"items":[5, ""]})", "items: items must be text"},
      {"disable_startup_items", R"({"items":null})", "items: not a list"},
  };
  // The area limit of 1..=3 counts duplicates, so four user_temp entries are refused, while two
  // are planned below. bytes accepts only a plain non-negative integer; -0, 1.0 and 1e2 are
  // refused.
  for (const auto& c : cases) {
    auto plan = plan_fix(c.recipe, from_text(c.params));
    ASSERT_FALSE(plan) << c.recipe << " " << c.params;
    EXPECT_EQ(plan.error().kind(), ActionError::Kind::InvalidParams);
    EXPECT_EQ(plan.error().display(), "invalid params: " + c.text) << c.recipe << " " << c.params;
  }
}

// Each recipe plans exactly one step. For recipes without params, null and {} are both accepted.
// free_disk_space checks bytes but leaves it out of disk.clean's arguments; area order and
// duplicates are kept.
TEST(PlanFix, PlansWithArgumentsCopiedFromTheParameters) {
  const std::string long_id = repeat("x", 300);
  // The 300-item limit counts scalar values, not bytes: this 600-byte id plans, while 301
  // single-byte letters are refused.
  const std::string wide_id = repeat("\xD1\x8F", 300);  // 300 two-byte letters, 600 bytes
  struct Case {
    std::string recipe;
    std::string params;
    std::string action;
    std::string args;
  } cases[] = {
      {"flush_dns", "null", "network.flush_dns", "{}"},
      {"flush_dns", "{}", "network.flush_dns", "{}"},
      {"clear_proxy", "{}", "network.clear_proxy", "{}"},
      {"turn_on_adapter", "null", "network.enable_adapters", "{}"},
      {"renew_ip", "null", "network.renew_ip", "{}"},
      {"use_public_dns", "null", "network.use_public_dns", "{}"},
      {"free_disk_space", R"({"areas":["crash_dumps","user_temp"],"bytes":100000000000000})",
       "disk.clean", R"({"areas":["crash_dumps","user_temp"]})"},
      {"free_disk_space", R"({"areas":["user_temp","user_temp"]})", "disk.clean",
       R"({"areas":["user_temp","user_temp"]})"},
      {"free_disk_space", R"({"bytes":0,"areas":["browser_cache"]})", "disk.clean",
       R"({"areas":["browser_cache"]})"},
      {"disable_startup_items", R"({"items":["HKLM:Run:B","HKCU:Run:A"]})", "startup.disable",
       R"({"items":["HKLM:Run:B","HKCU:Run:A"]})"},
      {"disable_startup_items", R"({"items":[")" + long_id + "\",\"" + wide_id + "\"]}",
       "startup.disable", R"({"items":[")" + long_id + "\",\"" + wide_id + "\"]}"},
      {"disable_startup_items", R"({"items":["HKCU:Run:Mój Program ü"]})", "startup.disable",
       R"({"items":["HKCU:Run:Mój Program ü"]})"},
      {"disable_startup_items", R"({"items":)" + id_list(20) + "}", "startup.disable",
       R"({"items":)" + id_list(20) + "}"},
  };
  for (const auto& c : cases) {
    auto plan = plan_fix(c.recipe, from_text(c.params));
    ASSERT_TRUE(plan) << c.recipe << " " << c.params << ": " << plan.error().display();
    ASSERT_EQ(plan->size(), 1u);
    EXPECT_EQ((*plan)[0].action->id(), c.action);
    // The planned step points at the same action object that a fresh registry finds.
    EXPECT_EQ((*plan)[0].action, ActionRegistry().find_action(c.action));
    EXPECT_EQ((*plan)[0].args, from_text(c.args)) << c.recipe << " " << c.params;
  }
}

// Specs that no embedded recipe uses, in a catalog built by hand.
TEST(PlanFix, OtherSpecForms) {
  // flag must be a real boolean. The list spec allows no value, so any text item is refused and
  // only an empty list of up to two items passes. n is left out in every case.
  Recipe r;
  r.id = "custom";
  r.params["flag"] = ParamSpec{ParamSpec::Bool{}};
  r.params["n"] = ParamSpec{ParamSpec::Number{5, true}};
  r.params["none"] = ParamSpec{ParamSpec::List{ItemKind::enum_, {}, 0, 2, {}}};
  // Each "{{params.x}}" placeholder is replaced by the parameter's value with its JSON type kept,
  // so flag becomes true, not "true". Other values such as "keep":[1] are copied as written.
  r.steps.push_back(Step{"network.flush_dns",
                         from_text(R"({"f":"{{params.flag}}","n":"{{params.n}}","keep":[1]})")});
  const RecipeCatalog catalog{{r}};

  struct Case {
    std::string params;
    std::optional<std::string> error;
  } cases[] = {
      {R"({"flag":1,"none":[]})", "flag: not a boolean"},
      {R"({"flag":"true","none":[]})", "flag: not a boolean"},
      {R"({"flag":null,"none":[]})", "flag: not a boolean"},
      {R"({"none":[]})", "missing param flag"},
      {R"({"flag":true,"none":["a"]})", "none: item not allowed"},
      {R"({"flag":true,"none":[1]})", "none: items must be text"},
      {R"({"flag":true,"none":[1,2,3]})", "none: needs 0..=2 items"},
      {R"({"flag":true,"none":[]})", std::nullopt},
  };
  for (const auto& c : cases) {
    // This overload takes the catalog explicitly. text() is the message without the "invalid
    // params: " prefix.
    auto plan = plan_fix(catalog, "custom", from_text(c.params));
    if (c.error) {
      ASSERT_FALSE(plan) << c.params;
      EXPECT_EQ(plan.error().text(), *c.error) << c.params;
    } else {
      ASSERT_TRUE(plan) << c.params << ": " << plan.error().display();
      // The optional number left out reads null; other values are copied as they are.
      EXPECT_EQ((*plan)[0].args, from_text(R"({"f":true,"n":null,"keep":[1]})"));
    }
  }

  // With no params, even null parameters pass. The step's unregistered action is what fails, and
  // it fails when planning, before anything is applied.
  Recipe broken = r;
  broken.id = "broken";
  broken.params.clear();
  broken.steps = {Step{"network.nope", Json::object()}};
  auto plan = plan_fix(RecipeCatalog{{broken}}, "broken", Json());
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().text(), "unknown action network.nope");
}

// Builds a journal step from rollback text. By default it has an empty object and is not undone.
JournalStep step(std::string action_id, std::string_view rollback = "{}", bool undone = false) {
  return {std::move(action_id), from_text(rollback), undone};
}

// An empty list counts as reversible. One irreversible or unknown id makes the list irreversible.
// Id matching is case-sensitive, and a step's undone flag plays no part.
TEST(FixPlanningHelpers, AllActionsReversible) {
  struct Case {
    std::vector<JournalStep> steps;
    bool expected;
  } cases[] = {
      {{}, true},
      {{step("startup.disable"), step("disk.clean")}, false},
      {{step("network.clear_proxy", "{}", true)}, true},
      {{step("network.use_public_dns"), step("network.enable_adapters"), step("startup.disable")},
       true},
      {{step("network.flush_dns")}, false},
      {{step("network.renew_ip")}, false},
      {{step("Network.clear_proxy")}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(all_actions_reversible(action_ids(c.steps)), c.expected);
}

TEST(FixPlanningHelpers, RecipeReversibleAsItsJournalEntryWouldBe) {
  const std::pair<const char*, bool> cases[] = {
      {"disable_startup_items", true}, {"free_disk_space", false}, {"flush_dns", false},
      {"clear_proxy", true},           {"turn_on_adapter", true},  {"renew_ip", false},
      {"use_public_dns", true},
  };
  for (const auto& [id, reversible] : cases) {
    const Recipe* recipe = recipe_catalog().find(id);
    ASSERT_NE(recipe, nullptr) << id;
    EXPECT_EQ(all_actions_reversible(action_ids(*recipe)), reversible) << id;
    // The preview asks about the planned steps, the history about the journaled ones: the same
    // ids, so the same answer.
    Json params = Json::object();
    // free_disk_space and disable_startup_items need a parameter to plan, so each gets the
    // smallest valid one; the other recipes plan with an empty object.
    if (std::string_view(id) == "disable_startup_items") params["items"] = {"HKCU:Run:Steam"};
    if (std::string_view(id) == "free_disk_space") params["areas"] = {"user_temp"};
    auto planned = plan_fix(id, params);
    ASSERT_TRUE(planned) << id << ": " << planned.error().display();
    EXPECT_EQ(action_ids(*planned), action_ids(*recipe)) << id;
  }
  // The unknown action after a reversible step still makes the whole recipe irreversible.
  Recipe broken;
  broken.steps = {Step{"startup.disable", Json::object()}, Step{"network.nope", Json::object()}};
  EXPECT_FALSE(all_actions_reversible(action_ids(broken)));
}

// Only disk.clean steps whose freed_bytes is a non-negative integer count, and undone steps count
// too: 10 + 20 = 30. Steps that are malformed are skipped, leaving nullopt when none count, while
// a real 0 gives 0. The sum saturates: UINT64_MAX + 2 stays UINT64_MAX.
TEST(FixPlanningHelpers, SumFreedBytes) {
  struct Case {
    std::vector<JournalStep> steps;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {{}, std::nullopt},
      {{step("network.clear_proxy", R"({"was_enabled":true})")}, std::nullopt},
      {{step("disk.clean", R"({"freed_bytes":0})")}, 0},
      {{step("disk.clean", R"({"freed_bytes":10})"),
        step("disk.clean", R"({"freed_bytes":20})", true)},
       30},
      {{step("disk.clean", R"({"freed_bytes":-5})"), step("disk.clean", R"({"freed_bytes":1.5})"),
        step("disk.clean", R"({"freed_bytes":"7"})"), step("disk.clean", "[1]")},
       std::nullopt},
      {{step("disk.clean", R"({"freed_bytes":18446744073709551615})"),
        step("disk.clean", R"({"freed_bytes":2})")},
       UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(sum_freed_bytes(c.steps), c.expected);
}

}  // namespace
}  // namespace tovrin::actions
