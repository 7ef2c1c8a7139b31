#include "commands.hpp"

namespace tovrin::shell {

void recover_interrupted_fixes(actions::Journal&, const core::Platform&) {}

}  // namespace tovrin::shell
