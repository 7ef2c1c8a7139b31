#pragma once

#include <string>
#include <vector>

#include "powershell.hpp"

namespace tovrin::service {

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
[[nodiscard]] PlatformResult<std::vector<AdapterRow>> list_adapters(ToolRunner& runner);

// Reads the adapter list script's output: a JSON array of {"name": text, "disabled": bool}
// objects (other keys ignored, a repeated key refused), only white space after it.
[[nodiscard]] PlatformResult<std::vector<AdapterRow>> parse_adapter_rows(std::string_view out);

// The name must pass the adapter-name rule before a script sees it.
[[nodiscard]] PlatformResult<void> set_adapter_enabled(ToolRunner& runner, const std::string& name,
                                                       bool enabled);

// Each refuses, before any change, a list that the request undoing it would refuse; a failure
// part-way switches back what the call changed and names, in the error, what it could not.
[[nodiscard]] PlatformResult<std::vector<std::string>> enable_adapters(ToolRunner& runner);
[[nodiscard]] PlatformResult<void> disable_adapters(ToolRunner& runner,
                                                    const std::vector<std::string>& names);
// Fails when ipconfig says the renewal failed: a non-zero exit code or one of its failure texts.
[[nodiscard]] PlatformResult<void> renew_ip(ToolRunner& runner);

}  // namespace tovrin::service
