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
  if (item.is_array() && item.size() != kFixRequestFields) {
    return base::invalid_length(
        item.size(), fmt::format("struct FixRequest with {} elements", kFixRequestFields));
  }
  if (!item.is_object() && !item.is_array()) {
    return base::invalid_type(item, "struct FixRequest");
  }
  // The field's value in either form; nullptr when an object lacks it.
  auto field = [&item](std::size_t index, const char* name) -> const base::Json* {
    if (item.is_array()) return &item[index];
    auto it = item.find(name);
    return it == item.end() ? nullptr : &*it;
  };
  for (auto [index, name, target] : {std::tuple{0U, "finding_id", &out.finding_id},
                                     std::tuple{1U, "recipe_id", &out.recipe_id}}) {
    const base::Json* value = field(index, name);
    if (!value) return base::missing_field(name);
    if (!value->is_string()) {
      return fmt::format("field `{}`: {}", name, base::invalid_type(*value, "a string"));
    }
    *target = value->get<std::string>();
  }
  const base::Json* params = field(2, "params");
  if (!params) return base::missing_field("params");
  out.params = *params;
  return {};
}

}  // namespace

ArgResult<const base::Json*> ArgReader::lookup(std::string_view key) const {
  if (!args_.is_object()) {
    return std::unexpected(invalid(key, base::invalid_type(args_, "a map of arguments")));
  }
  auto it = args_.find(key);
  if (it == args_.end()) return std::unexpected(invalid(key, "missing required key"));
  return &*it;
}

std::string ArgReader::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

ArgResult<std::string> ArgReader::string(std::string_view key) const {
  TOVRIN_TRY(member, lookup(key));
  auto text = base::read_string(**member);
  if (!text) return std::unexpected(invalid(key, text.error()));
  return std::move(*text);
}

ArgResult<base::Json> ArgReader::value(std::string_view key) const {
  TOVRIN_TRY(member, lookup(key));
  return **member;
}

ArgResult<std::int64_t> ArgReader::i64(std::string_view key) const {
  constexpr std::string_view kExpected = "a signed 64-bit integer";
  TOVRIN_TRY(member, lookup(key));
  auto number = base::read_i64(**member, kExpected);
  if (!number) return std::unexpected(invalid(key, number.error()));
  return *number;
}

ArgResult<std::vector<FixRequest>> ArgReader::fix_requests(std::string_view key) const {
  TOVRIN_TRY(member, lookup(key));
  if (auto list = base::read_array(**member); !list) {
    return std::unexpected(invalid(key, list.error()));
  }
  const base::Json& v = **member;
  std::vector<FixRequest> fixes;
  fixes.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    FixRequest fix;
    if (auto error = fix_request_error(v[i], fix); !error.empty()) {
      return std::unexpected(invalid(key, fmt::format("item {}: {}", i, error)));
    }
    fixes.push_back(std::move(fix));
  }
  return fixes;
}

}  // namespace tovrin::shell
