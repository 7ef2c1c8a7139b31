#include "tool_texts.hpp"

#include <fmt/format.h>

namespace tovrin::platform_windows {

std::string exit_code_text(std::uint32_t code) {
  if (code >= 0x80000000u) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", code);
}

bool ping_output_has_reply(std::string_view stdout_bytes) {
  // Searching the bytes is the same as searching their lossy UTF-8 decoding: a replaced broken
  // sequence never swallows an ASCII byte.
  return stdout_bytes.find("TTL=") != std::string_view::npos;
}

}  // namespace tovrin::platform_windows
