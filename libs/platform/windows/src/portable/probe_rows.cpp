/*
 * Holds the PowerShell scripts for disk health, last update and security status, and reads the
 * JSON of each script into core types. Each reader parses the whole document first, then reads its
 * members with unknown keys skipped. A malformed document or member fails with a text, while
 * missing or null fields fall back to defaults.
 */
#include "probe_rows.hpp"

#include "tovrin/base/result.hpp"
#include "tovrin/protocol/json_reader.hpp"
#include "tovrin/protocol/member_reader.hpp"

namespace tovrin::platform_windows {

using protocol::JsonValue;
using Unknown = protocol::MemberReader::Unknown;

// @() makes the input an array, so a single disk still comes out as a one-element JSON array.
const std::string_view kPhysicalDisksScript =
    R"(ConvertTo-Json -Compress -InputObject @(Get-PhysicalDisk | ForEach-Object { @{ name = $_.FriendlyName; health = [string]$_.HealthStatus } }))";

// days is null when there is no success date or when its year is 2000 or earlier.
const std::string_view kUpdateScript =
    R"($d = (New-Object -ComObject Microsoft.Update.AutoUpdate).Results.LastInstallationSuccessDate; $days = if ($d -and $d.Year -gt 2000) { [int]((Get-Date) - $d).TotalDays } else { $null }; @{ days = $days } | ConvertTo-Json -Compress)";

// Products whose names contain Defender are left out of others; age is null when Defender gives no
// status.
const std::string_view kSecurityScript =
    R"($s = Get-MpComputerStatus -ErrorAction SilentlyContinue; $av = @(Get-CimInstance -Namespace root/SecurityCenter2 -ClassName AntiVirusProduct -ErrorAction SilentlyContinue | Where-Object { $_.displayName -notlike '*Defender*' } | ForEach-Object { $_.displayName }); @{ enabled = [bool]$s.AntivirusEnabled; realtime = [bool]$s.RealTimeProtectionEnabled; age = $(if ($s) { [int]$s.AntivirusSignatureAge } else { $null }); others = $av } | ConvertTo-Json -Compress)";

std::optional<std::uint32_t> fit_u32(std::optional<std::int64_t> value) {
  // -1 and 4294967296 both give nothing; 4294967295 fits.
  if (!value || *value < 0 || *value > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

namespace {

core::DiskHealth disk_health(const std::optional<std::string>& health) {
  if (health == "Healthy") return core::DiskHealth::healthy;
  // Any other status, or none at all, is unknown.
  if (health == "Warning" || health == "Unhealthy") return core::DiskHealth::failing;
  return core::DiskHealth::unknown;
}

}  // namespace

std::expected<std::vector<core::PhysicalDisk>, std::string> read_physical_disks(
    std::string_view bytes) {
  TOVRIN_TRY(doc, protocol::read_json(bytes));
  const protocol::MemberReader reader(bytes);
  static constexpr protocol::Field kFields[] = {{"name", false}, {"health", false}};
  // The top level must be an array.
  TOVRIN_TRY_VOID(reader.expect(*doc, JsonValue::Type::array, "a sequence"));
  std::vector<core::PhysicalDisk> out;
  for (const auto& item : doc->array) {
    std::optional<std::string> name;
    std::optional<std::string> health;
    TOVRIN_TRY_VOID(reader.read_object(item, "struct Row", kFields, Unknown::skip,
                                       [&](std::string_view key, const JsonValue& value) {
                                         // Only two keys are listed, so any key but name is
                                         // health.
                                         return protocol::read_into(value,
                                                                    key == "name" ? name : health);
                                       }));
    // A missing name becomes an empty text.
    out.push_back({name.value_or(""), disk_health(health)});
  }
  return out;
}

// The outer result fails on malformed JSON. The inner one is empty when days is missing, null or
// outside 32 bits.
std::expected<std::optional<std::uint32_t>, std::string> read_update_days(std::string_view bytes) {
  TOVRIN_TRY(doc, protocol::read_json(bytes));
  static constexpr protocol::Field kFields[] = {{"days", false}};
  std::optional<std::int64_t> days;
  TOVRIN_TRY_VOID(protocol::MemberReader(bytes).read_object(
      *doc, "struct Row", kFields, Unknown::skip,
      [&](std::string_view, const JsonValue& value) { return protocol::read_into(value, days); }));
  return fit_u32(days);
}

std::expected<core::SecurityStatus, std::string> read_security_status(std::string_view bytes) {
  TOVRIN_TRY(doc, protocol::read_json(bytes));
  static constexpr protocol::Field kFields[] = {
      {"enabled", false}, {"realtime", false}, {"age", false}, {"others", false}};
  std::optional<bool> enabled;
  std::optional<bool> realtime;
  std::optional<std::int64_t> age;
  std::optional<std::vector<std::string>> others;
  TOVRIN_TRY_VOID(protocol::MemberReader(bytes).read_object(
      *doc, "struct Row", kFields, Unknown::skip,
      [&](std::string_view key, const JsonValue& value) -> std::expected<void, std::string> {
        if (key == "enabled") return protocol::read_into(value, enabled);
        if (key == "realtime") return protocol::read_into(value, realtime);
        if (key == "age") return protocol::read_into(value, age);
        return protocol::read_into(value, others);
      }));
  core::SecurityStatus status;
  // A missing flag reads as false, a missing age as unknown, and a missing list as no other
  // products.
  status.defender_enabled = enabled.value_or(false);
  status.realtime_protection = realtime.value_or(false);
  status.definitions_age_days = fit_u32(age);
  status.other_antivirus = std::move(others).value_or(std::vector<std::string>{});
  return status;
}

}  // namespace tovrin::platform_windows
