#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "tovrin/protocol/dns_setting.hpp"

namespace tovrin::core {

// What a privileged change left in place when it failed part-way and the helper service could
// not put it back either: the adapters it left switched on or off, or, as they were before, the
// DNS settings of the adapters it left on other servers. Empty when it left nothing.
struct LeftChanged {
  std::vector<std::string> adapters;
  std::vector<protocol::DnsSetting> dns;
  bool empty() const { return adapters.empty() && dns.empty(); }
  friend bool operator==(const LeftChanged&, const LeftChanged&) = default;
};

// The error of every platform operation.
class [[nodiscard]] PlatformError {
 public:
  enum class Kind { NotFound, NotSupported, Os, NeedsAdmin };

  static PlatformError not_found(std::string item) { return {Kind::NotFound, std::move(item)}; }
  static PlatformError not_supported() { return {Kind::NotSupported, {}}; }
  static PlatformError os(std::string message) { return {Kind::Os, std::move(message)}; }
  static PlatformError needs_admin() { return {Kind::NeedsAdmin, {}}; }

  // The same error, saying what the failed change left in place.
  PlatformError with_left_changed(LeftChanged left) && {
    left_changed_ = std::move(left);
    return std::move(*this);
  }

  // The same error, for a change that was asked for but never answered (no reply in time, the
  // connection broken, a reply that could not be read): it may or may not have been made.
  PlatformError with_unknown_outcome() && {
    unknown_outcome_ = true;
    return std::move(*this);
  }

  Kind kind() const { return kind_; }
  // The item of NotFound or the message of Os; empty for the other kinds.
  const std::string& detail() const { return detail_; }
  const LeftChanged& left_changed() const { return left_changed_; }
  bool unknown_outcome() const { return unknown_outcome_; }

  // "item not found: {}", "not supported on this platform", "os error: {}",
  // "needs administrator rights".
  std::string display() const;

  friend bool operator==(const PlatformError&, const PlatformError&) = default;

 private:
  PlatformError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
  LeftChanged left_changed_;
  bool unknown_outcome_ = false;
};

template <class T>
using PlatformResult = std::expected<T, PlatformError>;

}  // namespace tovrin::core
