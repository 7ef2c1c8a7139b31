// disk.clean: empties the cleanable disk areas; cannot be undone.

#include <limits>

#include "builtin_actions.hpp"
#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::actions {
namespace {

constexpr std::size_t kMaxAreas = 3;

struct DiskCleanArgs {
  std::vector<core::CleanArea> areas;
};

[[nodiscard]] ActionResult<DiskCleanArgs> read_clean_args(const base::Json& args) {
  TOVRIN_TRY(areas, read_action_arg(args, "areas", base::read_enum_list<core::CleanArea>,
                                    "enum CleanArea"));
  // More than three cannot come from the recipe; it is refused like an empty list.
  if (areas->empty() || areas->size() > kMaxAreas) {
    return std::unexpected(ActionError::invalid_params("areas must not be empty"));
  }
  return DiskCleanArgs{std::move(*areas)};
}

class DiskClean final : public IrreversibleAction {
 public:
  std::string_view id() const override { return "disk.clean"; }

  [[nodiscard]] ActionResult<std::vector<std::string>> describe(
      const base::Json& args, const core::Platform&) const override {
    TOVRIN_TRY(p, read_clean_args(args));
    std::vector<std::string> keys;
    for (auto area : p->areas) {
      keys.push_back("action.disk_clean.area." + std::string(base::enum_name(area)));
    }
    return keys;
  }

  ActionResult<base::Json> apply(const base::Json& args,
                                 const core::Platform& platform) const override {
    TOVRIN_TRY(p, read_clean_args(args));
    std::uint64_t freed = 0;
    for (auto area : p->areas) {
      TOVRIN_TRY_WRAP(size, ActionError::platform, platform.clean_area(area));
      // Saturate rather than wrap: a reported total must never be smaller than a part.
      freed = size->bytes > std::numeric_limits<std::uint64_t>::max() - freed
                  ? std::numeric_limits<std::uint64_t>::max()
                  : freed + size->bytes;
    }
    return base::Json{{"freed_bytes", freed}};
  }
};

}  // namespace

const Action& disk_clean_action() {
  static const DiskClean action{};
  return action;
}

}  // namespace tovrin::actions
