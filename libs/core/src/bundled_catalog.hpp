#pragma once

#include <string_view>
#include <vector>

#include "tovrin/core/catalog.hpp"

namespace tovrin::core {

// load_catalog() over a given text, which is part of the build: a fault in it is fatal
// ("bundled startup catalog is valid: <reader's message>"). Its own tests give it a faulty one.
std::vector<CatalogEntry> load_catalog(std::string_view text);

}  // namespace tovrin::core
