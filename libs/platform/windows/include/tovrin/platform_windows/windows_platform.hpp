#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovrin/core/platform.hpp"
#include "tovrin/protocol/names.hpp"
#include "tovrin/protocol/time_limits.hpp"
#include "tovrin/win/child_process.hpp"

namespace tovrin::platform_windows {

// How long one call to the helper service may take, from opening its pipe to the whole reply: long
// enough that the service answers first, with its own failure, when a tool hangs.
inline constexpr std::chrono::milliseconds kHelperCallLimit{protocol::kHelperCallLimit};
// How long a call waits for a free instance of the pipe when every instance is busy.
inline constexpr std::chrono::milliseconds kHelperBusyWait{std::chrono::seconds(5)};

// The process id of a running service, as the service control manager tells it to a standard
// user (SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS); none when the service is not installed, not
// running, or the manager cannot be asked.
std::optional<std::uint32_t> running_service_process(const std::string& service);
// The program file of a process (UTF-8, WTF-8 for unpaired surrogates), when this user may open
// the process; none otherwise, as for a LocalSystem service and a user without full rights.
std::optional<std::string> process_program(std::uint32_t process_id);

// The few places where the platform reaches something that a test cannot provide for real
// under Wine. The defaults are what the application uses; tests point them elsewhere.
struct WindowsPlatformOptions {
  // The helper service's pipe.
  std::string pipe_name = std::string(protocol::kPipeName);
  // The helper service: the pipe's server must be the process the service control manager runs
  // it in.
  std::string helper_service_name = std::string(protocol::kServiceName);
  std::function<std::optional<std::uint32_t>(const std::string& service)> service_process =
      running_service_process;
  // Where the server's process may be opened, its program must be this one; empty means
  // tovrin-service.exe in this program's own folder.
  std::string helper_service_path;
  std::function<std::optional<std::string>(std::uint32_t process_id)> program_of = process_program;
  std::chrono::milliseconds helper_call_limit = kHelperCallLimit;
  std::chrono::milliseconds helper_busy_wait = kHelperBusyWait;
  // The public resolver that dns_resolves asks directly.
  base::Ipv4 public_resolver{{1, 1, 1, 1}};
  std::uint16_t public_resolver_port = 53;
  // Whether every answering Wi-Fi radio is switched off; by default asked of the WLAN service.
  std::function<bool()> wifi_radio_off;
  // Runs the console tools (PowerShell, ping, ipconfig, shutdown, the Defender scanner), each by
  // its absolute path in the system's folders.
  std::shared_ptr<base::ToolRunner> tools = std::make_shared<win::SystemToolRunner>();
  // Starts explorer.exe and browsers without waiting for them.
  std::function<std::expected<void, std::string>(const std::string& program,
                                                 const std::vector<std::string>& args)>
      start_program = win::start_program;
};

// The Platform on Windows. It holds nothing but its options: every operation reads the PC
// afresh on the calling thread, opens and closes what it needs within the call, and may run
// on several threads at once.
class WindowsPlatform final : public core::Platform {
 public:
  WindowsPlatform() : WindowsPlatform(WindowsPlatformOptions{}) {}
  explicit WindowsPlatform(WindowsPlatformOptions options);

#define TOVRIN_PLATFORM_OPERATION(result, name, parameters, arguments) \
  [[nodiscard]] result name parameters const override;
#include "tovrin/core/platform_operations.def"
#undef TOVRIN_PLATFORM_OPERATION

 private:
  WindowsPlatformOptions options_;
};

// The user's local application data folder (LOCALAPPDATA, checked), or NotSupported.
[[nodiscard]] core::PlatformResult<std::string> local_app_data_dir();

}  // namespace tovrin::platform_windows
