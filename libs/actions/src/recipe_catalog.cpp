/*
 * Builds the catalog of recipes from YAML text embedded in the program. Each text is parsed as
 * exactly one YAML document and read field by field into Recipe, ParamSpec and Step, and every
 * error names the path and node where it failed. Each recipe is then validated against an
 * ActionRegistry and must carry an id equal to its file stem. load_recipes_next moves a
 * caller-held cursor through the files, reporting and skipping bad ones on the error stream, and
 * catalog_init collects what is left. recipe_catalog builds this once, reporting to standard
 * error.
 */
#include "tovrin/actions/recipe_catalog.hpp"

#include <fmt/format.h>

#include <iostream>
#include <mutex>
#include <ostream>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"
#include "tovrin/base/yaml.hpp"

namespace tovrin::embedded {
// Each gives the YAML text of one recipe; embedded_recipe_files pairs it with the stem that the
// recipe's id must match.
std::string_view recipe_disable_startup_items_yaml();
std::string_view recipe_free_disk_space_yaml();
std::string_view recipe_flush_dns_yaml();
std::string_view recipe_clear_proxy_yaml();
std::string_view recipe_turn_on_adapter_yaml();
std::string_view recipe_renew_ip_yaml();
std::string_view recipe_use_public_dns_yaml();
}  // namespace tovrin::embedded

namespace tovrin::actions {
namespace {

using base::Json;
using base::yaml::Node;
using Kind = Node::Kind;
namespace yaml = base::yaml;

// Every reader returns either its value or a single message that already names the path and node
// it failed at.
template <class T>
using Read = std::expected<T, std::string>;

using yaml::fault_at;
using Fields = yaml::StructFields;

// Builds the message for a node of the wrong kind, stating what the node is and what was expected;
// fault_at places it at the path and the node's position.
std::string wrong_type(std::string_view path, const Node& node, std::string_view expected) {
  return fault_at(path, node, base::invalid_type_text(yaml::describe(node), expected));
}

// The fields of a mapping with fixed keys; unknown keys are refused with `unknown_expected`.
[[nodiscard]] Read<Fields> read_struct(const Node& node, std::string_view path,
                                       std::string_view expected,
                                       std::initializer_list<std::string_view> fields,
                                       std::string_view unknown_expected) {
  // The known keys and the text shown for an unknown key are passed separately, so an error lists
  // unknown_expected rather than fields; callers leave "type" out of that text.
  return Fields::read(node, std::string(path),
                      {.expected = expected,
                       .fields = std::span(fields.begin(), fields.size()),
                       .unknown_expected = unknown_expected});
}

// Only a scalar that resolves to a string is accepted, so a value that resolves to a number or a
// boolean is refused as the wrong type.
Read<std::string> read_text(const Node& node, std::string_view path) {
  Json value = yaml::resolve_scalar(node);
  if (!value.is_string()) return std::unexpected(wrong_type(path, node, "a string"));
  return value.get<std::string>();
}

// Only a scalar that resolves to a boolean is accepted; anything else is reported as the wrong
// type at path.
Read<bool> read_bool(const Node& node, std::string_view path) {
  Json value = yaml::resolve_scalar(node);
  if (!value.is_boolean()) return std::unexpected(wrong_type(path, node, "a boolean"));
  return value.get<bool>();
}

// For max, 5 gives 5, -1 is reported as an invalid value, and 1.5 or a string is reported as an
// invalid type.
[[nodiscard]] Read<std::uint64_t> read_u64(const Node& node, std::string_view path) {
  Json value = yaml::resolve_scalar(node);
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A negative whole number has the right type but a value out of range.
  auto problem = value.is_number_integer() ? base::invalid_value_text : base::invalid_type_text;
  return std::unexpected(fault_at(path, node, problem(yaml::describe(node), "u64")));
}

// The value must be a string that base::enum_from_name knows for E. names is used only in the
// error text, so a risk of "high" is reported against low and medium.
template <class E>
Read<E> read_enum(const Node& node, std::string_view path, std::string_view type_name,
                  std::string_view names) {
  Json value = yaml::resolve_scalar(node);
  if (!value.is_string()) {
    return std::unexpected(wrong_type(path, node, fmt::format("enum {}", type_name)));
  }
  const auto& text = value.get_ref<const std::string&>();
  auto parsed = base::enum_from_name<E>(text);
  if (!parsed) {
    return std::unexpected(fault_at(path, node, base::unknown_variant(text, names)));
  }
  return *parsed;
}

// Each element is read as a string with its index added to the path, so a bad third entry of
// values reports values[2], and the first bad element ends the read.
[[nodiscard]] Read<std::vector<std::string>> read_text_list(const Node& node,
                                                            std::string_view path) {
  if (node.kind != Kind::sequence) return std::unexpected(wrong_type(path, node, "a sequence"));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    TOVRIN_TRY(text, read_text(node.children[i], fmt::format("{}[{}]", path, i)));
    out.push_back(std::move(*text));
  }
  return out;
}

// A bool spec takes no further keys and ignores any that stand beside type, because only the
// number and list variants read the mapping a second time with a strict key list.
[[nodiscard]] Read<ParamSpec> read_param_spec(const Node& node, std::string_view path) {
  // The tag is read first; the variant then decides which keys may stand beside it.
  static constexpr std::string_view kTag[] = {"type"};
  TOVRIN_TRY(tagged, Fields::read(node, std::string(path),
                                  {.expected = "internally tagged enum ParamSpec",
                                   .fields = kTag,
                                   .unknown = Fields::Unknown::skip}));
  TOVRIN_TRY(type_node, tagged->required("type"));
  TOVRIN_TRY(type, read_text(**type_node, tagged->path_of("type")));

  if (*type == "bool") return ParamSpec{ParamSpec::Bool{}};

  if (*type == "number") {
    // "type" is in the allowed keys because the whole mapping is read again, but it stays out of
    // the error text.
    TOVRIN_TRY(fields,
               read_struct(node, path, "struct variant ParamSpec::Number",
                           {"type", "max", "optional"}, base::expected_names({"max", "optional"})));
    ParamSpec::Number spec;
    // max is required; when optional is absent, the spec keeps ParamSpec::Number's own default.
    TOVRIN_TRY(max, fields->required("max"));
    TOVRIN_TRY(max_value, read_u64(**max, fields->path_of("max")));
    spec.max = *max_value;
    if (const Node* given = fields->find("optional")) {
      TOVRIN_TRY(optional, read_bool(*given, fields->path_of("optional")));
      spec.optional = *optional;
    }
    return ParamSpec{spec};
  }

  if (*type == "list") {
    TOVRIN_TRY(fields,
               read_struct(node, path, "struct variant ParamSpec::List",
                           {"type", "of", "values", "min", "max", "max_len"},
                           base::expected_names({"of", "values", "min", "max", "max_len"})));
    ParamSpec::List spec;
    TOVRIN_TRY(of, fields->required("of"));
    // of must name an ItemKind. An enum list also needs values, but validate checks that only
    // after the whole recipe has been read.
    TOVRIN_TRY(kind, read_enum<ItemKind>(**of, fields->path_of("of"), "ItemKind",
                                         base::expected_names({"string", "enum"})));
    spec.of = *kind;
    if (const Node* values_node = fields->find("values")) {
      TOVRIN_TRY(values, read_text_list(*values_node, fields->path_of("values")));
      spec.values = std::move(*values);
    }
    // min and max are both required and are read in this order, so a spec missing both reports
    // min.
    for (auto [key, target] : {std::pair{"min", &spec.min}, std::pair{"max", &spec.max}}) {
      TOVRIN_TRY(bound, fields->required(key));
      TOVRIN_TRY(value, read_u64(**bound, fields->path_of(key)));
      *target = *value;
    }
    if (const Node* max_len = fields->find("max_len")) {
      TOVRIN_TRY(value, read_u64(*max_len, fields->path_of("max_len")));
      spec.max_len = *value;
    }
    return ParamSpec{spec};
  }

  // Any other tag is reported at the type key itself; for example, type: text lists bool, number
  // and list as the choices.
  return std::unexpected(
      fault_at(tagged->path_of("type"), **type_node,
               base::unknown_variant(*type, base::expected_names({"bool", "number", "list"}))));
}

// A step needs action. with is optional but must be a map, and it is kept as JSON whose string
// values validate later checks for param references.
[[nodiscard]] Read<Step> read_step(const Node& node, std::string_view path) {
  TOVRIN_TRY(fields, read_struct(node, path, "struct Step", {"action", "with"},
                                 base::expected_names({"action", "with"})));
  Step step;
  TOVRIN_TRY(action, fields->required("action"));
  TOVRIN_TRY(action_text, read_text(**action, fields->path_of("action")));
  step.action = std::move(*action_text);
  if (const Node* with_given = fields->find("with")) {
    const auto with_path = fields->path_of("with");
    const Node& with_node = *with_given;
    if (with_node.kind != Kind::map) {
      return std::unexpected(wrong_type(with_path, with_node, "a map"));
    }
    // Free keys: one given twice keeps the later value.
    auto with = yaml::to_json(with_node);
    // The to_json message carries no path of its own, so the path of with is put in front of it.
    if (!with) return std::unexpected(fmt::format("{}: {}", with_path, with.error()));
    step.with = std::move(*with);
  }
  return step;
}

// All six keys are required and read_struct refuses any others. Each key is then fetched once into
// present, so the reads below can index it without checking again.
[[nodiscard]] Read<Recipe> read_recipe(const Node& node) {
  TOVRIN_TRY(fields, read_struct(node, "", "struct Recipe",
                                 {"id", "title_key", "risk", "requires_admin", "params", "steps"},
                                 base::expected_names({"id", "title_key", "risk", "requires_admin",
                                                       "params", "steps"})));
  Recipe recipe;

  std::map<std::string_view, const Node*> present;
  for (std::string_view key : {"id", "title_key", "risk", "requires_admin", "params", "steps"}) {
    TOVRIN_TRY(value, fields->required(key));
    present.emplace(key, *value);
  }

  // The recipe is read from path "", so field paths are the bare top-level key names.
  TOVRIN_TRY(id, read_text(*present["id"], "id"));
  recipe.id = std::move(*id);
  TOVRIN_TRY(title_key, read_text(*present["title_key"], "title_key"));
  recipe.title_key = std::move(*title_key);
  TOVRIN_TRY(risk, read_enum<Risk>(*present["risk"], "risk", "Risk",
                                   base::expected_names({"low", "medium"})));
  recipe.risk = *risk;
  TOVRIN_TRY(admin, read_bool(*present["requires_admin"], "requires_admin"));
  recipe.requires_admin = *admin;

  const Node& params = *present["params"];
  if (params.kind != Kind::map) return std::unexpected(wrong_type("params", params, "a map"));
  // A map's children alternate key and value, so [count, {...}, mode, {...}] yields two params. A
  // duplicate name keeps the later spec.
  for (std::size_t i = 0; i + 1 < params.children.size(); i += 2) {
    // A param name has no path of its own, so a non-string name is reported at "params".
    TOVRIN_TRY(name, read_text(params.children[i], "params"));
    TOVRIN_TRY(spec, read_param_spec(params.children[i + 1], yaml::field_path("params", *name)));
    recipe.params.insert_or_assign(std::move(*name), std::move(*spec));  // the later one wins
  }

  const Node& steps = *present["steps"];
  if (steps.kind != Kind::sequence) {
    return std::unexpected(wrong_type("steps", steps, "a sequence"));
  }
  // Each step's path is steps[i], starting at steps[0]. An empty list is accepted here, and
  // validate refuses it.
  for (std::size_t i = 0; i < steps.children.size(); ++i) {
    TOVRIN_TRY(step, read_step(steps.children[i], fmt::format("steps[{}]", i)));
    recipe.steps.push_back(std::move(*step));
  }
  return recipe;
}

// The first rule the recipe breaks, as "{id}: ...", or nullopt.
std::optional<std::string> validate(const Recipe& recipe, const ActionRegistry& registry) {
  // The rules are checked in this order: at least one step, every action known to the registry,
  // every string argument either a whole param reference to a declared param or free of "{{", and
  // no enum list without values.
  if (recipe.steps.empty()) return fmt::format("{}: no steps", recipe.id);
  for (const auto& step : recipe.steps) {
    if (!registry.find_action(step.action)) {
      return fmt::format("{}: unknown action {}", recipe.id, step.action);
    }
    for (const auto& [key, value] : step.with.items()) {
      // Only top-level string values are checked, so a reference nested inside an object or array
      // passes unexamined.
      if (!value.is_string()) continue;
      const auto& text = value.get_ref<const std::string&>();
      // "{{params.count}}" requires a param named count, while "size {{params.count}}" fails the
      // whole-reference test and is refused because it contains "{{".
      if (auto name = whole_param_reference(text)) {
        if (!recipe.params.contains(std::string(*name))) {
          return fmt::format("{}: undeclared param {}", recipe.id, *name);
        }
      } else if (text.find("{{") != std::string::npos) {
        return fmt::format("{}: only whole-param references are allowed", recipe.id);
      }
    }
  }
  for (const auto& [name, spec] : recipe.params) {
    const auto* list = std::get_if<ParamSpec::List>(&spec.kind);
    if (list && list->of == ItemKind::enum_ && list->values.empty()) {
      return fmt::format("{}: enum list without values", recipe.id);
    }
  }
  return std::nullopt;
}

}  // namespace

// A linear scan in load order that returns the first match, or nullptr. A pointer from the catalog
// of recipe_catalog stays valid, since that catalog is a const static.
const Recipe* RecipeCatalog::find(std::string_view id) const {
  for (const auto& recipe : recipes) {
    if (recipe.id == id) return &recipe;
  }
  return nullptr;
}

// The array is built on the first call, so the span stays valid for the rest of the run. Each stem
// is the file name without .yaml.
std::span<const RecipeFile> embedded_recipe_files() {
  static const std::array<RecipeFile, 7> files{{
      {"disable_startup_items", embedded::recipe_disable_startup_items_yaml()},
      {"free_disk_space", embedded::recipe_free_disk_space_yaml()},
      {"flush_dns", embedded::recipe_flush_dns_yaml()},
      {"clear_proxy", embedded::recipe_clear_proxy_yaml()},
      {"turn_on_adapter", embedded::recipe_turn_on_adapter_yaml()},
      {"renew_ip", embedded::recipe_renew_ip_yaml()},
      {"use_public_dns", embedded::recipe_use_public_dns_yaml()},
  }};
  return files;
}

// "{{params.count}}" gives "count", and "{{params.}}" passes the size check with an empty name.
// The result views into text, so it lives only as long as text does.
std::optional<std::string_view> whole_param_reference(std::string_view text) {
  constexpr std::string_view kOpen = "{{params.";
  constexpr std::string_view kClose = "}}";
  if (text.size() < kOpen.size() + kClose.size() || !text.starts_with(kOpen) ||
      !text.ends_with(kClose)) {
    return std::nullopt;
  }
  return text.substr(kOpen.size(), text.size() - kOpen.size() - kClose.size());
}

// Empty text yields no documents and is refused, and so is text holding a second document.
std::expected<Recipe, std::string> parse_recipe(std::string_view yaml) {
  // Every document is read, so a syntax error anywhere in the text is reported as such.
  TOVRIN_TRY(documents, base::yaml::parse_documents(yaml));
  if (documents->empty()) return std::unexpected("EOF while parsing a value");
  if (documents->size() > 1) {
    return std::unexpected(
        "deserializing from YAML containing more than one document is not supported");
  }
  return read_recipe(documents->front());
}

// position is advanced past each file before it is parsed, so a failing file is reported once and
// never retried. The checks run as parse, validate, then id against stem, so a file failing
// several reports only the first. It returns the first recipe that passes all of them, or nullopt
// once files is exhausted.
std::optional<Recipe> load_recipes_next(std::span<const RecipeFile> files, std::size_t& position,
                                        const ActionRegistry& registry, std::ostream& errors) {
  while (position < files.size()) {
    const RecipeFile& file = files[position++];
    auto recipe = parse_recipe(file.text);
    if (!recipe) {
      errors << fmt::format("recipe file {}.yaml: {}\n", file.stem, recipe.error());
      continue;
    }
    if (auto problem = validate(*recipe, registry)) {
      errors << fmt::format("recipe file {}.yaml: {}\n", file.stem, *problem);
      continue;
    }
    if (recipe->id != file.stem) {
      errors << fmt::format("recipe file {}.yaml has id {}\n", file.stem, recipe->id);
      continue;
    }
    return std::move(*recipe);
  }
  return std::nullopt;
}

// Builds its own registry for validation. Files that fail are left out of the catalog, and errors
// is flushed so every report is written before the catalog is returned.
RecipeCatalog catalog_init(std::span<const RecipeFile> files, std::ostream& errors) {
  const ActionRegistry registry;
  RecipeCatalog catalog;
  std::size_t position = 0;
  while (auto recipe = load_recipes_next(files, position, registry, errors)) {
    catalog.recipes.push_back(std::move(*recipe));
  }
  errors.flush();
  return catalog;
}

// The catalog is built once and never rebuilt, so a bad embedded recipe stays missing and is
// reported only once on standard error.
const RecipeCatalog& recipe_catalog() {
  // Concurrent first readers wait here for the one build.
  static const RecipeCatalog catalog = catalog_init(embedded_recipe_files(), std::cerr);
  return catalog;
}

}  // namespace tovrin::actions
