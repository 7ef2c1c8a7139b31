/*
 * Turns a platform error's kind into a short message, adding the stored detail only for the
 * not-found and OS kinds.
 */
#include "tovrin/core/platform_error.hpp"

namespace tovrin::core {

std::string PlatformError::display() const {
  switch (kind_) {
    case Kind::NotFound:
      return "item not found: " + detail_;
    case Kind::NotSupported:
      return "not supported on this platform";
    case Kind::Os:
      return "os error: " + detail_;
    case Kind::NeedsAdmin:
      return "needs administrator rights";
  }
  return {};
}

}  // namespace tovrin::core
