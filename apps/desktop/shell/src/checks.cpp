#include "commands.hpp"

namespace tovrin::shell {

CommandResult scan_job(const core::Platform&, bool, const Emit&) {
  return std::unexpected("not implemented");
}
CommandResult topic_check_job(const core::Platform&, Topic, bool, const Emit&) {
  return std::unexpected("not implemented");
}

}  // namespace tovrin::shell
