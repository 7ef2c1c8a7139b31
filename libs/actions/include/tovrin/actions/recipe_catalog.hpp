#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovrin/actions/action.hpp"
#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"

namespace tovrin::actions {

#define TOVRIN_RISK_LIST(X) X(low) X(medium)
enum class Risk { TOVRIN_RISK_LIST(TOVRIN_ENUM_VALUE) };

// The kind of a list parameter's items: any non-empty text without control characters, or one
// of the parameter's allowed values. (`enum` is a keyword, hence the trailing underscore.)
#define TOVRIN_ITEM_KIND_LIST(X) X(string) X(enum_)
enum class ItemKind { TOVRIN_ITEM_KIND_LIST(TOVRIN_ENUM_VALUE) };

// What a caller may give for one recipe parameter.
struct ParamSpec {
  struct Bool {
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  struct Number {
    std::uint64_t max = 0;
    bool optional = false;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct List {
    ItemKind of = ItemKind::string;
    std::vector<std::string> values;
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    std::optional<std::uint64_t> max_len;
    friend bool operator==(const List&, const List&) = default;
  };
  std::variant<Bool, Number, List> kind;
  friend bool operator==(const ParamSpec&, const ParamSpec&) = default;
};

struct Step {
  std::string action;
  base::Json with = base::Json::object();  // the argument template
  friend bool operator==(const Step&, const Step&) = default;
};

struct Recipe {
  std::string id;
  std::string title_key;
  Risk risk = Risk::low;
  bool requires_admin = false;
  std::map<std::string, ParamSpec> params;  // by name, in byte order
  std::vector<Step> steps;
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// The recipes that parsed and validated, in recipe file order.
struct RecipeCatalog {
  std::vector<Recipe> recipes;
  // The first recipe whose id equals `id` byte for byte, or nullptr.
  const Recipe* find(std::string_view id) const;
};

// One recipe file: its name without ".yaml" and its YAML text.
struct RecipeFile {
  std::string_view stem;
  std::string_view text;
};

// The seven embedded recipe files, in catalog order.
std::span<const RecipeFile> embedded_recipe_files();

// A text value of `with` that is at least 11 bytes long, begins with "{{params." and ends with
// "}}": the parameter name between them (possibly empty), or nullopt.
std::optional<std::string_view> whole_param_reference(std::string_view text);

// Parses one recipe file's text (exactly one YAML document) into a Recipe, without validating
// it; the error is the reader's message.
[[nodiscard]] std::expected<Recipe, std::string> parse_recipe(std::string_view yaml);

// Loads the files from `position` on and returns the next recipe that parses, validates and
// carries its file's stem as id, advancing `position` past it; nullopt when the files are
// exhausted. Each file that fails on the way is reported as one line on `errors` and passed over.
std::optional<Recipe> load_recipes_next(std::span<const RecipeFile> files, std::size_t& position,
                                        const ActionRegistry& registry, std::ostream& errors);

// Every valid recipe of `files`, in order; failures are reported on `errors`.
RecipeCatalog catalog_init(std::span<const RecipeFile> files, std::ostream& errors);

// The embedded catalog: built by the first caller of the process (failures go to standard
// error), then shared read-only by every thread.
const RecipeCatalog& recipe_catalog();

}  // namespace tovrin::actions

namespace tovrin::base {
TOVRIN_ENUM_NAMES(actions::Risk, TOVRIN_RISK_LIST)
TOVRIN_ENUM_NAMES(actions::ItemKind, TOVRIN_ITEM_KIND_LIST)
}  // namespace tovrin::base
