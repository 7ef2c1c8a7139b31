/*
 * Splits a startup-entry id into its registry scope and entry name; an id not shaped
 * "HKCU:Run:<name>" or "HKLM:Run:<name>" becomes NotFound carrying the id.
 */
#include "startup_id.hpp"

namespace tovrin::platform_windows {

core::PlatformResult<StartupId> parse_startup_id(std::string_view id) {
  auto sep = id.find(":Run:");
  // The first ":Run:" must start at offset 4, right after the scope; npos fails too.
  if (sep != 4) return std::unexpected(core::PlatformError::not_found(std::string(id)));
  auto scope = id.substr(0, 4);
  if (scope != "HKCU" && scope != "HKLM") {
    return std::unexpected(core::PlatformError::not_found(std::string(id)));
  }
  // 9 is the scope's 4 plus ":Run:"'s 5, so "HKLM:Run:" alone gives an empty name.
  return StartupId{scope == "HKLM", std::string(id.substr(9))};
}

}  // namespace tovrin::platform_windows
