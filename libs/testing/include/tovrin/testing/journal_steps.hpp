#pragma once

// A journal step written whole, as a fix that finished leaves it: written ahead of its change,
// then completed with the same rollback. For tests that set up a history without running fixes.

#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>

#include "tovrin/actions/journal.hpp"

namespace tovrin::test_support {

[[nodiscard]] inline actions::JournalResult<void> insert_step(actions::Journal& journal,
                                                              std::int64_t entry_id,
                                                              std::string_view action_id,
                                                              std::string_view rollback_text) {
  auto idx = actions::insert_pending_step(journal, entry_id, action_id, rollback_text);
  if (!idx) return std::unexpected(std::move(idx).error());
  return actions::complete_step(journal, entry_id, *idx, rollback_text, false);
}

}  // namespace tovrin::test_support
