#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin/base/fatal.hpp"

namespace tovrin::base {

// Each enumeration that crosses a boundary by name specialises EnumNames with its wire names in
// declaration order. Its values and names are written once, as a list whose items are the values;
// the enumeration and its names are both expanded from it:
//   #define TOVRIN_SEVERITY_LIST(X) X(info) X(suggestion) X(slows_pc)
//   enum class Severity { TOVRIN_SEVERITY_LIST(TOVRIN_ENUM_VALUE) };
//   TOVRIN_ENUM_NAMES(core::Severity, TOVRIN_SEVERITY_LIST)  // in namespace tovrin::base
// A value that would be a C++ keyword is spelled with a trailing underscore (`enum_`), which its
// wire name drops. An enumeration described by a table of rows instead (topics.hpp) derives its
// names from the table and checks the table against the enumeration.
template <class E>
struct EnumNames;

namespace detail {
constexpr std::string_view wire_name(std::string_view value) {
  if (!value.empty() && value.back() == '_') value.remove_suffix(1);
  return value;
}

// Whether the listed values are 0, 1, 2, ... in list order, so a value indexes its name.
template <class E, std::size_t N>
constexpr bool numbered_in_order(const std::array<E, N>& values) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(values[i]) != i) return false;
  }
  return true;
}
}  // namespace detail

#define TOVRIN_ENUM_VALUE(value) value,
#define TOVRIN_ENUM_WIRE_NAME(value) ::tovrin::base::detail::wire_name(#value),
#define TOVRIN_ENUM_QUALIFIED_VALUE(value) Enum::value,
#define TOVRIN_ENUM_NAMES(E, LIST)                                                          \
  template <>                                                                               \
  struct EnumNames<E> {                                                                     \
    using Enum = E;                                                                         \
    static constexpr std::array names{LIST(TOVRIN_ENUM_WIRE_NAME)};                         \
    static_assert(detail::numbered_in_order(std::array{LIST(TOVRIN_ENUM_QUALIFIED_VALUE)}), \
                  "the list of " #E " is its values in declaration order");                 \
  };

template <class E>
constexpr std::string_view enum_name(E value) {
  const auto& names = EnumNames<E>::names;
  const auto index = static_cast<std::size_t>(value);
  if (index >= names.size()) fatal("enum_name: a value outside its enumeration");
  return names[index];
}

// Exact, case-sensitive match of a wire name.
template <class E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <class E>
constexpr std::size_t enum_count() {
  return EnumNames<E>::names.size();
}

template <class E>
constexpr std::array<E, EnumNames<E>::names.size()> enum_values() {
  std::array<E, EnumNames<E>::names.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<E>(i);
  return out;
}

}  // namespace tovrin::base
