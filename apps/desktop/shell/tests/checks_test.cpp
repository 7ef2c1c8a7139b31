#include "checks.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace tovrin::shell {
namespace {}
}  // namespace tovrin::shell
