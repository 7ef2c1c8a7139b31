#include "commands.hpp"

namespace tovrin::shell {

CommandResult apply_fixes_job(const std::shared_ptr<GuardedJournal>&, const core::Platform&,
                              const std::vector<FixRequest>&, const Clock&) {
  return std::unexpected("not implemented");
}
CommandResult undo_fix_job(const std::shared_ptr<GuardedJournal>&, const core::Platform&,
                           std::int64_t, const Clock&) {
  return std::unexpected("not implemented");
}
CommandResult history_job(const std::shared_ptr<GuardedJournal>&, const Clock&) {
  return std::unexpected("not implemented");
}

}  // namespace tovrin::shell
