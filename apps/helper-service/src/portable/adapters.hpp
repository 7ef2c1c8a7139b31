#pragma once

#include <string>
#include <vector>

#include "change_record.hpp"
#include "tools.hpp"

namespace tovrin::service {

// The service's PowerShell scripts. A value (an adapter's name, DNS servers) reaches a script only
// as an environment variable named QVR_*: a prefix of ours that no system or PowerShell variable
// uses, so a value can neither change the script's text nor be mistaken for a variable of Windows.
namespace scripts {
inline constexpr std::string_view kAdapterList =
    "ConvertTo-Json -Compress -InputObject @(Get-NetAdapter -Physical -ErrorAction "
    "SilentlyContinue "
    "| ForEach-Object { @{ name = [string]$_.Name; disabled = [bool]($_.Status -eq 'Disabled') } "
    "})";
inline constexpr std::string_view kEnableAdapter =
    "Enable-NetAdapter -Name $env:QVR_ADAPTER -Confirm:$false -ErrorAction Stop";
inline constexpr std::string_view kDisableAdapter =
    "Disable-NetAdapter -Name $env:QVR_ADAPTER -Confirm:$false -ErrorAction Stop";
}  // namespace scripts

// One physical adapter as the adapter list script prints it.
struct AdapterRow {
  std::string name;
  bool disabled = false;
};

// The physical adapters in PowerShell's order.
[[nodiscard]] PlatformResult<std::vector<AdapterRow>> list_adapters(Tools& tools);

// Reads the adapter list script's output: a JSON array of {"name": text, "disabled": bool}
// objects (other keys ignored, a repeated key refused), only white space after it.
[[nodiscard]] PlatformResult<std::vector<AdapterRow>> parse_adapter_rows(std::string_view out);

// The name must pass the adapter-name rule before a script sees it.
[[nodiscard]] PlatformResult<void> set_adapter_enabled(Tools& tools, const std::string& name,
                                                       bool enabled, Phase phase = Phase::change);

// Each refuses, before any change, a list that the request undoing it would refuse; a failure
// part-way switches back what the call changed and names, in the error, what it could not.
// enable_adapters records each adapter it switches on before it does; disable_adapters drops the
// record of each adapter it leaves switched off.
[[nodiscard]] PlatformResult<std::vector<std::string>> enable_adapters(Tools& tools,
                                                                       ChangeRecord& record);
[[nodiscard]] PlatformResult<void> disable_adapters(Tools& tools, ChangeRecord& record,
                                                    const std::vector<std::string>& names);

}  // namespace tovrin::service
