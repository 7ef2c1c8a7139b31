#include "commands.hpp"

namespace tovrin::shell {

CommandResult network_check_job(const core::Platform&, bool, const Emit&) {
  return std::unexpected("not implemented");
}

}  // namespace tovrin::shell
