#include "commands.hpp"

namespace tovrin::shell {

CommandResult preview_fix(std::string_view, const base::Json&, const core::Platform&) {
  return std::unexpected("not implemented");
}
CommandResult open_website(core::Site, const core::Platform&) {
  return std::unexpected("not implemented");
}
CommandResult open_system_page(core::SystemPage, const core::Platform&) {
  return std::unexpected("not implemented");
}
CommandResult restart_computer(const core::Platform&) { return std::unexpected("not implemented"); }
CommandResult defender_scan_job(const core::Platform&) { return std::unexpected("not implemented"); }

}  // namespace tovrin::shell
