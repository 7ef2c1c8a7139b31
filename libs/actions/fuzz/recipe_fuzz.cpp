// The recipe reader and the catalog's checks over it: any text is refused with a message or
// read, and a recipe that reads is checked without crashing.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "tovrin/actions/recipe_catalog.hpp"

using namespace tovrin::actions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto recipe = parse_recipe(text);
  if (!recipe) return 0;
  // Under its own id as the file's stem, so the catalog's checks go past the name.
  const RecipeFile files[] = {{recipe->id, text}};
  std::ostringstream errors;
  (void)catalog_init(files, errors);
  return 0;
}
