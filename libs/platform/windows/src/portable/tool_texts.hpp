#pragma once

// Texts of the console tools, apart from starting them.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::platform_windows {

// "exit code: 1", or "exit code: 0xc0000005" from 0x80000000 up.
std::string exit_code_text(std::uint32_t code);

// ping.exe's output shows a reply.
bool ping_output_has_reply(std::string_view stdout_bytes);

}  // namespace tovrin::platform_windows
