/*
 * Loads recipe YAML texts through catalog_init and checks both the catalog and the exact error
 * lines reported. Each refused file produces one line naming it, is left out of the catalog, and
 * does not stop the other files from loading. Accepted recipes keep the order of their files.
 * Further tests cover the accepted spec forms, whole_param_reference, stepping with
 * load_recipes_next, and plan_fix on an empty catalog.
 */
#include "tovrin/actions/recipe_catalog.hpp"

#include <gtest/gtest.h>

#include <span>
#include <sstream>

#include "tovrin/actions/fix_planning.hpp"

namespace tovrin::actions {
namespace {

using base::Json;

// Pairs the accepted catalog with all reported text; there is one newline-ended line per refused
// file.
struct Loaded {
  RecipeCatalog catalog;
  std::string errors;
};

// catalog_init writes its problems to the stream instead of failing. The catalog it returns holds
// only the files it accepted.
Loaded load(std::vector<RecipeFile> files) {
  std::ostringstream errors;
  RecipeCatalog catalog = catalog_init(files, errors);
  return {std::move(catalog), errors.str()};
}

// A valid recipe whose `with` and `params` blocks the cases replace.
std::string recipe(std::string_view id, std::string_view params, std::string_view steps) {
  return "id: " + std::string(id) + "\ntitle_key: recipe." + std::string(id) +
         ".history\nrisk: low\nrequires_admin: false\nparams:" + std::string(params) +
         "\nsteps:" + std::string(steps) + "\n";
}

// A declared string-list param named items, so that a "{{params.items}}" reference resolves.
constexpr std::string_view kItemsParam = R"(
  items:
    type: list
    of: string
    min: 1
    max: 20)";

std::string startup_step_with(std::string_view value) {
  // The caller supplies the raw YAML value, including any quotes, so malformed references reach
  // the loader as written.
  return "\n  - action: startup.disable\n    with:\n      items: " + std::string(value);
}

// All seven embedded files load without messages, in table order. Each recipe has one step, and
// its title_key is "recipe.<id>.history".
TEST(RecipeCatalog, EmbeddedFilesLoadInTableOrderWithoutMessages) {
  Loaded loaded = load({embedded_recipe_files().begin(), embedded_recipe_files().end()});
  EXPECT_EQ(loaded.errors, "");

  std::vector<std::string> ids;
  for (const auto& r : loaded.catalog.recipes) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"disable_startup_items", "free_disk_space", "flush_dns",
                                           "clear_proxy", "turn_on_adapter", "renew_ip",
                                           "use_public_dns"}));

  struct Expected {
    std::string_view id;
    Risk risk;
    bool requires_admin;
    std::string_view action;
  } table[] = {
      {"disable_startup_items", Risk::low, false, "startup.disable"},
      {"free_disk_space", Risk::medium, false, "disk.clean"},
      {"flush_dns", Risk::low, false, "network.flush_dns"},
      {"clear_proxy", Risk::low, false, "network.clear_proxy"},
      {"turn_on_adapter", Risk::low, true, "network.enable_adapters"},
      {"renew_ip", Risk::low, true, "network.renew_ip"},
      {"use_public_dns", Risk::low, true, "network.use_public_dns"},
  };
  for (const auto& e : table) {
    const Recipe* r = loaded.catalog.find(e.id);
    ASSERT_NE(r, nullptr) << e.id;
    EXPECT_EQ(r->title_key, "recipe." + std::string(e.id) + ".history");
    EXPECT_EQ(r->risk, e.risk) << e.id;
    EXPECT_EQ(r->requires_admin, e.requires_admin) << e.id;
    ASSERT_EQ(r->steps.size(), 1u) << e.id;
    EXPECT_EQ(r->steps[0].action, e.action);
  }

  const Recipe& startup_recipe = loaded.catalog.recipes[0];
  EXPECT_EQ(startup_recipe.params.at("items"),
            (ParamSpec{ParamSpec::List{ItemKind::string, {}, 1, 20, 300}}));
  EXPECT_EQ(startup_recipe.steps[0].with, Json::parse(R"({"items":"{{params.items}}"})"));

  const Recipe& disk_recipe = loaded.catalog.recipes[1];
  EXPECT_EQ(disk_recipe.params.at("areas"),
            (ParamSpec{ParamSpec::List{
                ItemKind::enum_, {"user_temp", "browser_cache", "crash_dumps"}, 1, 3, {}}}));
  // Number holds a maximum and an optional flag. Here bytes may be left out, and its maximum is
  // 100000000000000.
  EXPECT_EQ(disk_recipe.params.at("bytes"), (ParamSpec{ParamSpec::Number{100000000000000, true}}));
  EXPECT_EQ(disk_recipe.steps[0].with, Json::parse(R"({"areas":"{{params.areas}}"})"));

  // Indices 2 to 6 are the five network recipes: none declares params and each step's with is an
  // empty object.
  for (std::size_t i = 2; i < 7; ++i) {
    EXPECT_TRUE(loaded.catalog.recipes[i].params.empty());
    EXPECT_EQ(loaded.catalog.recipes[i].steps[0].with, Json::object());
  }
  // The process-wide catalog is the same list.
  EXPECT_EQ(recipe_catalog().recipes, loaded.catalog.recipes);
}

// A file named bad.yaml that the loader leaves out, with the one line it reports.
struct Refused {
  // name labels the case, text is the whole file, and line is the exact output including its
  // trailing newline.
  std::string name;
  std::string text;
  std::string line;
};

// Each case is loaded alone under the stem "bad", so every message names bad.yaml. It must yield
// exactly one line and no recipe.
void expect_refused(std::span<const Refused> cases) {
  for (const auto& c : cases) {
    Loaded loaded = load({{"bad", c.text}});
    EXPECT_EQ(loaded.errors, c.line) << c.name;
    EXPECT_TRUE(loaded.catalog.recipes.empty()) << c.name;
  }
}

// Only a recipe's first validation failure is reported. Steps are checked in order, within a step
// the action before with, and with's values in key order. In the "with values in key order" case,
// key a's undeclared zz is reported before b's broken "{{x". An id that differs from the file stem
// gets its own message, without the id prefix.
TEST(RecipeCatalog, ValidationFailuresGiveTheirLine) {
  const Refused cases[] = {
      {"no steps", recipe("x", " {}", " []"), "recipe file bad.yaml: x: no steps\n"},
      {"action differs in case", recipe("x", " {}", "\n  - action: Network.flush_dns"),
       "recipe file bad.yaml: x: unknown action Network.flush_dns\n"},
      {"undeclared reference", recipe("x", " {}", startup_step_with("\"{{params.items}}\"")),
       "recipe file bad.yaml: x: undeclared param items\n"},
      {"empty name", recipe("x", kItemsParam, startup_step_with("\"{{params.}}\"")),
       "recipe file bad.yaml: x: undeclared param \n"},
      {"blanks inside the braces",
       recipe("x", kItemsParam, startup_step_with("\"{{ params.items }}\"")),
       "recipe file bad.yaml: x: only whole-param references are allowed\n"},
      {"blank after", recipe("x", kItemsParam, startup_step_with("\"{{params.items}} \"")),
       "recipe file bad.yaml: x: only whole-param references are allowed\n"},
      {"text before", recipe("x", kItemsParam, startup_step_with("\"a{{params.items}}\"")),
       "recipe file bad.yaml: x: only whole-param references are allowed\n"},
      {"no closing braces", recipe("x", kItemsParam, startup_step_with("\"{{params.items\"")),
       "recipe file bad.yaml: x: only whole-param references are allowed\n"},
      {"earlier step decides",
       recipe("x", kItemsParam,
              "\n  - action: startup.disable\n    with: {items: \"{{params.other}}\"}"
              "\n  - action: nope"),
       "recipe file bad.yaml: x: undeclared param other\n"},
      {"action before with",
       recipe("x", kItemsParam, "\n  - action: nope\n    with: {items: \"{{params.other}}\"}"),
       "recipe file bad.yaml: x: unknown action nope\n"},
      {"with values in key order",
       recipe("x", kItemsParam,
              "\n  - action: startup.disable\n    with: {b: \"{{x\", a: \"{{params.zz}}\"}"),
       "recipe file bad.yaml: x: undeclared param zz\n"},
      {"enum list without values",
       recipe("x", "\n  areas: {type: list, of: enum, min: 1, max: 3}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: x: enum list without values\n"},
      {"id differs from stem", recipe("flush_dns", " {}", "\n  - action: network.flush_dns"),
       "recipe file bad.yaml has id flush_dns\n"},
  };
  expect_refused(cases);
}

TEST(RecipeCatalog, ParseFailuresNameTheProblem) {
  const Refused cases[] = {
      {"empty text", "", "recipe file bad.yaml: EOF while parsing a value\n"},
      {"two documents", recipe("bad", " {}", "\n  - action: network.flush_dns") + "---\nid: y\n",
       "recipe file bad.yaml: deserializing from YAML containing more than one document is not "
       "supported\n"},
      {"syntax", "id: [bad\n",
       "recipe file bad.yaml: end of sequence flow not found at line 2 column 1\n"},
      {"not a mapping", "- a\n",
       "recipe file bad.yaml: invalid type: sequence, expected struct Recipe at line 1 column 1\n"},
      {"extra top-level key",
       recipe("bad", " {}", "\n  - action: network.flush_dns") + "extra: 1\n",
       "recipe file bad.yaml: unknown field `extra`, expected one of `id`, `title_key`, `risk`, "
       "`requires_admin`, `params`, `steps` at line 8 column 1\n"},
      {"key given twice", "id: bad\n" + recipe("bad", " {}", "\n  - action: network.flush_dns"),
       "recipe file bad.yaml: duplicate field `id` at line 2 column 1\n"},
      {"missing key", "id: bad\ntitle_key: t\nrisk: low\nrequires_admin: false\nparams: {}\n",
       "recipe file bad.yaml: missing field `steps` at line 1 column 1\n"},
      {"unknown risk",
       "id: bad\ntitle_key: t\nrisk: high\nrequires_admin: false\nparams: {}\nsteps: []\n",
       "recipe file bad.yaml: risk: unknown variant `high`, expected `low` or `medium` at line 3 "
       "column 7\n"},
      {"requires_admin not a bool",
       "id: bad\ntitle_key: t\nrisk: low\nrequires_admin: \"false\"\nparams: {}\nsteps: []\n",
       "recipe file bad.yaml: requires_admin: invalid type: string \"false\", expected a boolean "
       "at "
       "line 4 column 17\n"},
      // A text that is not UTF-8 is named with replacement characters, not thrown over.
      {"broken UTF-8 in a named value",
       "id: bad\ntitle_key: t\nrisk: low\nrequires_admin: \"\xFF\"\nparams: {}\nsteps: []\n",
       "recipe file bad.yaml: requires_admin: invalid type: string \"\xEF\xBF\xBD\", expected a "
       "boolean at line 4 column 17\n"},
      {"number spec with another key",
       recipe("bad", "\n  bytes: {type: number, max: 5, min: 1}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.bytes: unknown field `min`, expected `max` or `optional` at "
       "line 6 column 33\n"},
      {"number spec without max",
       recipe("bad", "\n  bytes: {type: number}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.bytes: missing field `max` at line 6 column 10\n"},
      {"negative bound",
       recipe("bad", "\n  bytes: {type: number, max: -1}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.bytes.max: invalid value: integer `-1`, expected u64 at line "
       "6 "
       "column 30\n"},
      {"unknown spec type", recipe("bad", "\n  flag: {type: text}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.flag.type: unknown variant `text`, expected one of `bool`, "
       "`number`, `list` at line 6 column 16\n"},
      {"spec without type", recipe("bad", "\n  flag: {max: 1}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.flag: missing field `type` at line 6 column 9\n"},
      // The tag is looked for first, passing over every other key (a key that is no text
      // included); the variant's own keys are judged after it.
      {"spec with a sequence key and no type",
       recipe("bad", "\n  flag: {[a]: 1}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.flag: missing field `type` at line 6 column 9\n"},
      {"number spec with a sequence key",
       recipe("bad", "\n  bytes: {type: number, max: 5, [a]: 1}", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.bytes: invalid type: sequence, expected a field name at line "
       "6 column 33\n"},
      {"spec not a mapping", recipe("bad", "\n  flag: 5", "\n  - action: disk.clean"),
       "recipe file bad.yaml: params.flag: invalid type: integer `5`, expected internally tagged "
       "enum ParamSpec at line 6 column 9\n"},
      {"step with an unknown key",
       recipe("bad", " {}", "\n  - action: network.flush_dns\n    when: x"),
       "recipe file bad.yaml: steps[0]: unknown field `when`, expected `action` or `with` at line "
       "8 "
       "column 5\n"},
      {"step not a mapping", recipe("bad", " {}", "\n  - network.flush_dns"),
       "recipe file bad.yaml: steps[0]: invalid type: string \"network.flush_dns\", expected "
       "struct Step at line 7 column 5\n"},
  };
  expect_refused(cases);
}

// A bool spec accepts and drops extra keys such as max and anything, while a number spec rejects
// min. A string list may also carry values and min 0.
TEST(RecipeCatalog, AcceptedForms) {
  // Values in `with` that are not texts standing directly there are copied, never tested.
  Loaded loaded = load({
      {"copies",
       recipe("copies", kItemsParam,
              "\n  - action: startup.disable\n    with:\n      items: \"{{params.items}}\"\n"
              "      list: [\"{{params.nope}}\", \"{{x\"]\n      number: 7\n      flag: true\n"
              "      braces: \"a}}b\"\n      map: {k: \"{{y\"}")},
      {"specs", recipe("specs",
                       "\n  flag: {type: bool, max: 1, anything: [1]}"
                       "\n  bytes: {type: number, max: 10}"
                       "\n  bytes: {type: number, max: 99, optional: true}"
                       "\n  names: {type: list, of: string, values: [a], min: 0, max: 2}",
                       "\n  - action: network.flush_dns")},
  });
  EXPECT_EQ(loaded.errors, "");
  ASSERT_EQ(loaded.catalog.recipes.size(), 2u);
  // Only the direct items reference is resolved against params. The list, map, number, flag and
  // braces values are kept exactly as written.
  EXPECT_EQ(loaded.catalog.recipes[0].steps[0].with,
            Json::parse(R"({"items":"{{params.items}}","list":["{{params.nope}}","{{x"],
                           "number":7,"flag":true,"braces":"a}}b","map":{"k":"{{y"}})"));
  const auto& params = loaded.catalog.recipes[1].params;
  EXPECT_EQ(params.at("flag"), ParamSpec{ParamSpec::Bool{}});
  EXPECT_EQ(params.at("bytes"), (ParamSpec{ParamSpec::Number{99, true}}));  // the later spec wins
  EXPECT_EQ(params.at("names"), (ParamSpec{ParamSpec::List{ItemKind::string, {"a"}, 0, 2, {}}}));

  // A number spec without `optional` is required.
  Loaded required = load(
      {{"req", recipe("req", "\n  n: {type: number, max: 3}", "\n  - action: network.flush_dns")}});
  EXPECT_EQ(required.catalog.recipes.at(0).params.at("n"),
            (ParamSpec{ParamSpec::Number{3, false}}));
}

// Index 2 (flush_dns) gets a recipe with no steps, and index 3 (clear_proxy) gets a recipe whose
// id is flush_dns. Both are reported in file order and left out, and the other five still load.
TEST(RecipeCatalog, AFailingFileIsLeftOutAndTheOthersLoad) {
  const auto embedded = embedded_recipe_files();
  std::vector<RecipeFile> files(embedded.begin(), embedded.end());
  std::string broken = recipe("flush_dns", " {}", " []");
  files[2].text = broken;
  std::string wrong_id = recipe("flush_dns", " {}", "\n  - action: network.flush_dns");
  files[3].text = wrong_id;  // under the stem clear_proxy

  Loaded loaded = load(files);
  EXPECT_EQ(loaded.errors,
            "recipe file flush_dns.yaml: flush_dns: no steps\n"
            "recipe file clear_proxy.yaml has id flush_dns\n");
  std::vector<std::string> ids;
  for (const auto& r : loaded.catalog.recipes) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"disable_startup_items", "free_disk_space",
                                           "turn_on_adapter", "renew_ip", "use_public_dns"}));

  // load_recipes_next walks the same files one valid recipe at a time.
  std::ostringstream errors;
  const ActionRegistry registry;
  std::size_t position = 2;
  // Starting at position 2, files 2 and 3 are refused and file 4 is returned, with position set to
  // 5, one past it. Starting at 7, the end of the seven files, nothing is returned.
  auto next = load_recipes_next(files, position, registry, errors);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->id, "turn_on_adapter");
  EXPECT_EQ(position, 5u);
  position = 7;
  EXPECT_FALSE(load_recipes_next(files, position, registry, errors));
}

TEST(RecipeCatalog, WithNoValidFileEveryPlanIsAnUnknownRecipe) {
  // The text fails to parse, so the catalog is empty. plan_fix then treats every id as unknown and
  // reports it as invalid params.
  Loaded loaded = load({{"flush_dns", "not: [valid"}});
  EXPECT_TRUE(loaded.catalog.recipes.empty());
  auto plan = plan_fix(loaded.catalog, "flush_dns", Json());
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().display(), "invalid params: unknown recipe flush_dns");
}

TEST(RecipeCatalog, WholeParamReference) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> name;
  } cases[] = {
      {"{{params.items}}", "items"},   {"{{params.}}", ""},
      {"{{params.a b}}", "a b"},       {"{{params.}", std::nullopt},
      {"{{params.x}} ", std::nullopt}, {" {{params.x}}", std::nullopt},
      {"{{params}}", std::nullopt},    {"{{ params.x }}", std::nullopt},
  };
  // A name is returned only when the text is exactly "{{params." + name + "}}". The name is taken
  // verbatim, so it may contain blanks or be empty. A blank outside the braces, a missing dot or a
  // missing closing brace gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(whole_param_reference(c.text), c.name) << c.text;
}

}  // namespace
}  // namespace tovrin::actions
