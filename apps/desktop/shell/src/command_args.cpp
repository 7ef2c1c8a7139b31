/*
 * Reads command arguments out of JSON. ArgReader finds a key in the argument map and writes errors
 * that name both the key and the command. read_fix_requests parses a list of fix requests, each
 * given either as an object or as a three-element array. Failures come back as an unexpected
 * string, not as an exception. The first bad item stops the read, and its index goes into the
 * message.
 */
#include "command_args.hpp"

#include <fmt/format.h>

#include <tuple>

#include "tovrin/base/field_reader.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::shell {
namespace {

constexpr std::size_t kFixRequestFields = 3;

// The first missing or mistyped field of one FixRequest, or "" when it reads. The request is an
// object keyed by field, or an array of the three values in field order.
std::string fix_request_error(const base::Json& item, FixRequest& out) {
  // Length is checked before type: a two-element array gets a length error, while any
  // three-element array goes on to the field reads.
  if (item.is_array() && item.size() != kFixRequestFields) {
    return base::invalid_length(
        item.size(), fmt::format("struct FixRequest with {} elements", kFixRequestFields));
  }
  if (!item.is_object() && !item.is_array()) {
    return base::invalid_type(item, "struct FixRequest");
  }
  // The field's value in either form; nullptr when an object lacks it.
  auto field = [&item](std::size_t index, const char* name) -> const base::Json* {
    // The size was checked above to be three, so indexes 0 to 2 are in range.
    if (item.is_array()) return &item[index];
    return base::FieldReader(item).find(name);
  };
  // Both ids must be strings. The first failure returns at once, which can leave `out` partly
  // filled.
  for (auto [index, name, target] : {std::tuple{0U, "finding_id", &out.finding_id},
                                     std::tuple{1U, "recipe_id", &out.recipe_id}}) {
    const base::Json* value = field(index, name);
    if (!value) return base::missing_field(name);
    if (!value->is_string()) {
      return fmt::format("field `{}`: {}", name, base::invalid_type(*value, "a string"));
    }
    *target = value->get<std::string>();
  }
  // params is taken as it is, with no type check.
  const base::Json* params = field(2, "params");
  if (!params) return base::missing_field("params");
  out.params = *params;
  return {};
}

}  // namespace

ArgResult<const base::Json*> ArgReader::lookup(std::string_view key) const {
  // When the arguments are not a map, the error still names the key that was asked for.
  auto fields = base::FieldReader::open(args_, "a map of arguments");
  if (!fields) return std::unexpected(invalid(key, fields.error()));
  const base::Json* value = fields->find(key);
  if (!value) return std::unexpected(invalid(key, "missing required key"));
  return value;
}

std::string ArgReader::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

ArgResult<base::Json> read_any(const base::Json& value) {
  return value;
}

ArgResult<std::vector<FixRequest>> read_fix_requests(const base::Json& value) {
  // A value that is not an array fails here before any item is read. An empty array gives an empty
  // list.
  TOVRIN_TRY_VOID(base::read_array(value));
  std::vector<FixRequest> fixes;
  fixes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    FixRequest fix;
    if (auto error = fix_request_error(value[i], fix); !error.empty()) {
      // Indexes count from zero, so a bad second item is reported as "item 1: ...".
      return std::unexpected(fmt::format("item {}: {}", i, error));
    }
    fixes.push_back(std::move(fix));
  }
  return fixes;
}

}  // namespace tovrin::shell
