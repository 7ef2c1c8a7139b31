#pragma once

#include <expected>
#include <string>

namespace tovrin::core {

// The error of every platform operation.
class PlatformError {
 public:
  enum class Kind { NotFound, NotSupported, Os, NeedsAdmin };

  static PlatformError not_found(std::string item) { return {Kind::NotFound, std::move(item)}; }
  static PlatformError not_supported() { return {Kind::NotSupported, {}}; }
  static PlatformError os(std::string message) { return {Kind::Os, std::move(message)}; }
  static PlatformError needs_admin() { return {Kind::NeedsAdmin, {}}; }

  Kind kind() const { return kind_; }
  // The item of NotFound or the message of Os; empty for the other kinds.
  const std::string& detail() const { return detail_; }

  // "item not found: {}", "not supported on this platform", "os error: {}",
  // "needs administrator rights".
  std::string display() const;

  friend bool operator==(const PlatformError&, const PlatformError&) = default;

 private:
  PlatformError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
};

template <class T>
using PlatformResult = std::expected<T, PlatformError>;

}  // namespace tovrin::core
