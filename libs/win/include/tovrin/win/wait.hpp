#pragma once

#include <windows.h>

#include <chrono>

namespace tovrin::win {

// The milliseconds a wait may take to end by `deadline`, rounded up; 0 once it has passed.
inline DWORD millis_until(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace tovrin::win
