/*
 * Builds PowerShell command lines and turns a runner's result into the script's output or an error
 * text. It also holds helpers for bounded stream capture and for the deadline message.
 */
#include "tovrin/base/tools.hpp"

#include <fmt/format.h>

#include "tovrin/base/result.hpp"
#include "tovrin/base/unicode.hpp"

namespace tovrin::base {

void capture(std::string& kept, std::uint64_t& dropped, std::string_view bytes) {
  // With kept 10 bytes short of the limit, 25 incoming bytes append 10 and add 15 to dropped; once
  // the limit is reached, every byte is counted as dropped.
  std::size_t room = kept.size() < kCaptureLimit ? kCaptureLimit - kept.size() : 0;
  std::size_t taken = bytes.size() < room ? bytes.size() : room;
  kept.append(bytes.substr(0, taken));
  dropped += bytes.size() - taken;
}

std::string deadline_text(std::string_view program, std::chrono::seconds deadline) {
  // Either separator marks the directory: "C:\\Windows\\System32\\ipconfig.exe" with 60 s gives
  // "ipconfig.exe did not finish within 60 seconds".
  auto slash = program.find_last_of("\\/");
  auto file = slash == std::string_view::npos ? program : program.substr(slash + 1);
  return fmt::format("{} did not finish within {} seconds", file, deadline.count());
}

ToolCommand powershell_command(std::string program, std::string_view script,
                               const ScriptValues& values, std::chrono::seconds deadline) {
  return ToolCommand{std::move(program),
                     {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                      std::string(kUtf8Output) + std::string(script)},
                     values,
                     deadline,
                     Streams::captured};
}

std::expected<std::string, std::string> run_powershell(ToolRunner& runner,
                                                       const ToolCommand& command) {
  // A start failure or a deadline passes through as the error. On a non-zero exit, standard output
  // is discarded.
  TOVRIN_TRY(run, runner.run(command));
  if (run->exit_code != 0) return std::unexpected(trim_unicode(utf8_lossy(run->err)));
  return std::move(run->out);
}

}  // namespace tovrin::base
