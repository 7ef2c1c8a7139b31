#include "command_args.hpp"

#include <fmt/format.h>

#include <limits>

namespace tovrin::shell {
namespace {

// The first missing or mistyped field of one FixRequest, or "" when it reads. Read from an
// object by key, or from an array of exactly three values in field order.
std::string fix_request_error(const base::Json& item, FixRequest& out) {
  if (item.is_array()) {
    if (item.size() != 3) {
      return fmt::format("invalid length {}, expected struct FixRequest with 3 elements",
                         item.size());
    }
    for (auto [index, target] : {std::pair{0, &out.finding_id}, std::pair{1, &out.recipe_id}}) {
      const auto& value = item[static_cast<std::size_t>(index)];
      if (!value.is_string()) return base::invalid_type(value, "a string");
      *target = value.get<std::string>();
    }
    out.params = item[2];
    return {};
  }
  if (!item.is_object()) {
    return base::invalid_type(item, "struct FixRequest");
  }
  for (auto [field, target] :
       {std::pair{"finding_id", &out.finding_id}, std::pair{"recipe_id", &out.recipe_id}}) {
    auto it = item.find(field);
    if (it == item.end()) return fmt::format("missing field `{}`", field);
    if (!it->is_string()) {
      return fmt::format("field `{}`: {}", field, base::invalid_type(*it, "a string"));
    }
    *target = it->get<std::string>();
  }
  auto params = item.find("params");
  if (params == item.end()) return "missing field `params`";
  out.params = *params;
  return {};
}

}  // namespace

ArgResult<const base::Json*> ArgReader::lookup(std::string_view key) const {
  if (!args_.is_object()) {
    return std::unexpected(invalid(key, type_error(args_, "a map of arguments")));
  }
  auto it = args_.find(key);
  if (it == args_.end()) return std::unexpected(invalid(key, "missing required key"));
  return &*it;
}

std::string ArgReader::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

std::string ArgReader::type_error(const base::Json& value, std::string_view expected) {
  return base::invalid_type(value, expected);
}

ArgResult<std::string> ArgReader::string(std::string_view key) const {
  auto member = lookup(key);
  if (!member) return std::unexpected(member.error());
  if (!(*member)->is_string())
    return std::unexpected(invalid(key, type_error(**member, "a string")));
  return (*member)->get<std::string>();
}

ArgResult<base::Json> ArgReader::value(std::string_view key) const {
  auto member = lookup(key);
  if (!member) return std::unexpected(member.error());
  return **member;
}

ArgResult<std::int64_t> ArgReader::i64(std::string_view key) const {
  constexpr std::string_view kExpected = "a signed 64-bit integer";
  auto member = lookup(key);
  if (!member) return std::unexpected(member.error());
  const base::Json& v = **member;
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
    return std::unexpected(
        invalid(key, fmt::format("invalid value: integer `{}`, expected {}", u, kExpected)));
  }
  return std::unexpected(invalid(key, type_error(v, kExpected)));
}

ArgResult<std::vector<FixRequest>> ArgReader::fix_requests(std::string_view key) const {
  auto member = lookup(key);
  if (!member) return std::unexpected(member.error());
  const base::Json& v = **member;
  if (!v.is_array()) return std::unexpected(invalid(key, type_error(v, "a sequence")));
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
