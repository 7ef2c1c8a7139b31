#pragma once

#include <vector>

#include "tovrin/core/catalog.hpp"

namespace tovrin::core {

// The bundled catalog, loaded once per test program.
inline const std::vector<CatalogEntry>& loaded_catalog() {
  static const auto entries = load_catalog();
  return entries;
}

}  // namespace tovrin::core
