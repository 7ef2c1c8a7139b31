#pragma once

// Texts and command lines of the console tools, apart from starting them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::platform_windows {

// "exit code: 1", or "exit code: 0xc0000005" from 0x80000000 up.
std::string exit_code_text(std::uint32_t code);

// One argument quoted by the rules that CommandLineToArgvW and the C runtime read back:
// quotes only when needed, backslashes doubled before a quote and at the end.
std::u16string quote_argument(std::u16string_view arg);
// Program and arguments joined into one command line.
std::u16string command_line(std::u16string_view program, const std::vector<std::u16string>& args);

// ping.exe's output shows a reply.
bool ping_output_has_reply(std::string_view stdout_bytes);

}  // namespace tovrin::platform_windows
