#include "commands.hpp"

#include "tovrin/actions/leftovers.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::shell {

// What fixes that did not finish left on the PC (cut short, or failed with a change their own
// roll-back could not put back) is put back, newest first; a step written ahead and never
// completed with the document written ahead, which covers whatever it may have changed. Errors
// are absorbed: an entry that cannot be put back stays as it is, in history and undoable (its
// undone steps stay marked, so the next start resumes where this one stopped), and the others are
// still put back. A setting that a later fix still in force keeps is left under it.
void recover_interrupted_fixes(actions::Journal& journal, const core::Platform& platform) {
  base::ignore_error(actions::put_back_leftovers(journal, actions::ActionRegistry{}, platform),
                     "what is left is tried again at the next start");
}

}  // namespace tovrin::shell
