#pragma once

// How our code asks for a console tool to be run, and what it gets back: the seam between the
// code that runs tools (PowerShell scripts, ipconfig, ping, ...) and process creation, which only
// libs/win does. Nothing here is tied to one system, so the code on either side of the seam is
// tested on Linux too.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin::base {

// How long each tool may run before its whole process tree is killed. Generous: they are there
// for a tool that hangs, not to hurry a slow PC.
namespace deadlines {
using namespace std::chrono_literals;
// Every PowerShell script (probes, adapters, DNS): PowerShell alone can take many seconds to
// start on a busy PC.
inline constexpr std::chrono::seconds powershell = 120s;
// ipconfig /renew waits for a DHCP server and /flushdns is quick.
inline constexpr std::chrono::seconds ipconfig = 60s;
// Two echo requests of at most 1.5 s each.
inline constexpr std::chrono::seconds ping = 30s;
inline constexpr std::chrono::seconds shutdown = 30s;
// A quick scan usually takes minutes; a slow disk can make it much longer.
inline constexpr std::chrono::seconds defender_quick_scan = 2h;
}  // namespace deadlines

// Bytes kept of each captured stream: no tool we run writes anything near it, and a tool that
// floods a stream must not cost the memory it writes.
inline constexpr std::size_t kCaptureLimit = 1024 * 1024;

enum class Streams {
  captured,   // standard input the null device, standard output and error read (up to the limit)
  inherited,  // our own standard handles; only the exit code counts
};

struct ToolCommand {
  std::string program;                                   // absolute path (UTF-8)
  std::vector<std::string> args;                         // each quoted on its own
  std::vector<std::pair<std::string, std::string>> env;  // set on top of our environment
  std::chrono::seconds deadline{60};
  Streams streams = Streams::captured;
};

struct ToolOutput {
  std::uint32_t exit_code = 0;
  std::string out;  // standard output, bytes as written, at most kCaptureLimit of them
  std::string err;  // standard error, likewise
  // Bytes written past kCaptureLimit, read and dropped.
  std::uint64_t out_dropped = 0;
  std::uint64_t err_dropped = 0;
};

// The error is the system error text of a start that failed, or the deadline's text.
using ToolResult = std::expected<ToolOutput, std::string>;

class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  virtual ToolResult run(const ToolCommand& command) = 0;
};

// Appends bytes to a captured stream, keeping at most kCaptureLimit and counting the rest.
void capture(std::string& kept, std::uint64_t& dropped, std::string_view bytes);

// "<file name of program> did not finish within <seconds> seconds"
std::string deadline_text(std::string_view program, std::chrono::seconds deadline);

using ScriptValues = std::vector<std::pair<std::string, std::string>>;

// Put in front of every script: PowerShell otherwise writes captured output in the console's OEM
// code page, which garbles names beyond ASCII (a Ukrainian "Бездротова мережа", an antivirus or
// disk named in Cyrillic).
inline constexpr std::string_view kUtf8Output =
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; ";

// <program> -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command <kUtf8Output + script>,
// at most `deadline` long. Values reach the script only as environment variables, never through
// its text.
ToolCommand powershell_command(std::string program, std::string_view script,
                               const ScriptValues& values,
                               std::chrono::seconds deadline = deadlines::powershell);

// The script's standard output; or the start error or deadline text; or, for a non-zero exit
// code, its standard error decoded as UTF-8 and trimmed (possibly empty).
[[nodiscard]] std::expected<std::string, std::string> run_powershell(ToolRunner& runner,
                                                                     const ToolCommand& command);

}  // namespace tovrin::base
