#include "probe_rows.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::platform_windows {

const std::string_view kPhysicalDisksScript =
    R"(ConvertTo-Json -Compress -InputObject @(Get-PhysicalDisk | ForEach-Object { @{ name = $_.FriendlyName; health = [string]$_.HealthStatus } }))";

const std::string_view kUpdateScript =
    R"($d = (New-Object -ComObject Microsoft.Update.AutoUpdate).Results.LastInstallationSuccessDate; $days = if ($d -and $d.Year -gt 2000) { [int]((Get-Date) - $d).TotalDays } else { $null }; @{ days = $days } | ConvertTo-Json -Compress)";

const std::string_view kSecurityScript =
    R"($s = Get-MpComputerStatus -ErrorAction SilentlyContinue; $av = @(Get-CimInstance -Namespace root/SecurityCenter2 -ClassName AntiVirusProduct -ErrorAction SilentlyContinue | Where-Object { $_.displayName -notlike '*Defender*' } | ForEach-Object { $_.displayName }); @{ enabled = [bool]$s.AntivirusEnabled; realtime = [bool]$s.RealTimeProtectionEnabled; age = $(if ($s) { [int]$s.AntivirusSignatureAge } else { $null }); others = $av } | ConvertTo-Json -Compress)";

std::optional<std::uint32_t> fit_u32(std::optional<std::int64_t> value) {
  if (!value || *value < 0 || *value > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

RowResult<std::vector<core::PhysicalDisk>> read_physical_disks(std::string_view bytes) {
  TOVRIN_TRY(doc, read_json_output(bytes));
  if (!doc->is_array()) return std::unexpected(invalid_type(*doc, "a sequence"));
  std::vector<core::PhysicalDisk> out;
  for (const auto& item : *doc) {
    TOVRIN_TRY(fields, open_row(item, "Row"));
    TOVRIN_TRY(name, fields->optional("name", base::read_string));
    TOVRIN_TRY(health, fields->optional("health", base::read_string));
    core::PhysicalDisk disk;
    disk.name = name->value_or("");
    if (*health == "Healthy") {
      disk.health = core::DiskHealth::healthy;
    } else if (*health == "Warning" || *health == "Unhealthy") {
      disk.health = core::DiskHealth::failing;
    } else {
      disk.health = core::DiskHealth::unknown;
    }
    out.push_back(std::move(disk));
  }
  return out;
}

RowResult<std::optional<std::uint32_t>> read_update_days(std::string_view bytes) {
  TOVRIN_TRY(doc, read_json_output(bytes));
  TOVRIN_TRY(fields, open_row(*doc, "Row"));
  TOVRIN_TRY(days, fields->optional("days", base::read_i64, "i64"));
  return fit_u32(*days);
}

RowResult<core::SecurityStatus> read_security_status(std::string_view bytes) {
  TOVRIN_TRY(doc, read_json_output(bytes));
  TOVRIN_TRY(fields, open_row(*doc, "Row"));
  TOVRIN_TRY(enabled, fields->optional("enabled", base::read_bool));
  TOVRIN_TRY(realtime, fields->optional("realtime", base::read_bool));
  TOVRIN_TRY(age, fields->optional("age", base::read_i64, "i64"));
  TOVRIN_TRY(others, fields->optional("others", base::read_string_list));
  core::SecurityStatus status;
  status.defender_enabled = enabled->value_or(false);
  status.realtime_protection = realtime->value_or(false);
  status.definitions_age_days = fit_u32(*age);
  status.other_antivirus = others->value_or(std::vector<std::string>{});
  return status;
}

}  // namespace tovrin::platform_windows
