#pragma once

// What a check is keyed by: the probe areas, the topics the page can ask for and the finding ids,
// with the tables that tie them together. The rules, the topic filter and the fine list all read
// these. The page keeps copies; the shell's contract test records these tables for the page's
// tests to hold them equal.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "tovrin/base/enum_names.hpp"

namespace tovrin::core {

#define TOVRIN_PROBE_AREA_LIST(X) X(disk) X(startup) X(updates) X(security) X(uptime) X(browsers)
enum class ProbeArea { TOVRIN_PROBE_AREA_LIST(TOVRIN_ENUM_VALUE) };

enum class Topic { disk, slow, adware, all };

// In the order in which the rules can emit them.
enum class FindingId {
  junk_files,
  disk_low,
  disk_failing,
  startup_many,
  restart_needed,
  updates_old,
  antivirus_off,
  antivirus_outdated,
  browser_extensions,
  search_changed,
  new_apps,
};

// A few topics, as a set of bits.
class TopicSet {
 public:
  constexpr TopicSet(std::initializer_list<Topic> topics) {
    for (Topic topic : topics) bits_ |= bit(topic);
  }
  constexpr bool contains(Topic topic) const { return (bits_ & bit(topic)) != 0; }

 private:
  static constexpr unsigned bit(Topic topic) { return 1u << static_cast<unsigned>(topic); }
  unsigned bits_ = 0;
};

struct FindingInfo {
  FindingId id;
  std::string_view name;  // wire name, and the page's text keys "finding.<name>.title" / ".body"
  TopicSet topics;        // the topic checks that keep it besides all, which keeps every finding
  // The area it counts against: a checked area for which none of its findings was found is fine.
  std::optional<ProbeArea> area;
};

inline constexpr std::array<FindingInfo, 11> kFindings{{
    {FindingId::junk_files, "junk_files", {Topic::disk}, ProbeArea::disk},
    {FindingId::disk_low, "disk_low", {Topic::disk, Topic::slow}, ProbeArea::disk},
    {FindingId::disk_failing, "disk_failing", {Topic::disk}, ProbeArea::disk},
    {FindingId::startup_many, "startup_many", {Topic::slow}, ProbeArea::startup},
    {FindingId::restart_needed, "restart_needed", {Topic::slow}, std::nullopt},
    {FindingId::updates_old, "updates_old", {Topic::slow}, ProbeArea::updates},
    {FindingId::antivirus_off, "antivirus_off", {Topic::adware}, ProbeArea::security},
    {FindingId::antivirus_outdated, "antivirus_outdated", {Topic::adware}, ProbeArea::security},
    {FindingId::browser_extensions, "browser_extensions", {Topic::adware}, ProbeArea::browsers},
    {FindingId::search_changed, "search_changed", {Topic::adware}, ProbeArea::browsers},
    {FindingId::new_apps, "new_apps", {}, std::nullopt},
}};

struct TopicInfo {
  Topic topic;
  std::string_view name;
  std::span<const ProbeArea> areas;  // probed in this order; the page shows its steps so too
};

namespace topic_areas_of {
inline constexpr ProbeArea kDisk[]{ProbeArea::disk};
inline constexpr ProbeArea kSlow[]{ProbeArea::startup, ProbeArea::uptime, ProbeArea::updates,
                                   ProbeArea::disk};
inline constexpr ProbeArea kAdware[]{ProbeArea::security, ProbeArea::browsers};
inline constexpr ProbeArea kAll[]{ProbeArea::disk,     ProbeArea::startup, ProbeArea::updates,
                                  ProbeArea::security, ProbeArea::uptime,  ProbeArea::browsers};
}  // namespace topic_areas_of

inline constexpr std::array<TopicInfo, 4> kTopics{{
    {Topic::disk, "disk", topic_areas_of::kDisk},
    {Topic::slow, "slow", topic_areas_of::kSlow},
    {Topic::adware, "adware", topic_areas_of::kAdware},
    {Topic::all, "all", topic_areas_of::kAll},
}};

// The areas a check can call fine, in the order it lists them. Uptime has no finding of its own.
inline constexpr std::array<ProbeArea, 5> kFineAreas{ProbeArea::disk, ProbeArea::startup,
                                                     ProbeArea::updates, ProbeArea::security,
                                                     ProbeArea::browsers};

constexpr const FindingInfo& finding_info(FindingId id) {
  return kFindings[static_cast<std::size_t>(id)];
}

// The areas a check of the topic probes; the scan probes those of all.
constexpr std::span<const ProbeArea> topic_areas(Topic topic) {
  return kTopics[static_cast<std::size_t>(topic)].areas;
}

// Whether a check of the topic reports the finding (severity aside).
constexpr bool topic_keeps(Topic topic, FindingId id) {
  return topic == Topic::all || finding_info(id).topics.contains(topic);
}

// Each table has one row per value, in declaration order, so a value indexes its row; every area
// a finding counts against is one a check can call fine.
static_assert([] {
  for (std::size_t i = 0; i < kFindings.size(); ++i) {
    if (kFindings[i].id != static_cast<FindingId>(i)) return false;
  }
  for (std::size_t i = 0; i < kTopics.size(); ++i) {
    if (kTopics[i].topic != static_cast<Topic>(i)) return false;
  }
  for (const auto& finding : kFindings) {
    if (finding.area &&
        std::find(kFineAreas.begin(), kFineAreas.end(), *finding.area) == kFineAreas.end()) {
      return false;
    }
  }
  return static_cast<std::size_t>(FindingId::new_apps) + 1 == kFindings.size() &&
         static_cast<std::size_t>(Topic::all) + 1 == kTopics.size();
}());

// The wire names of a table's rows, for its enumeration's EnumNames.
template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> names_of(const std::array<Row, N>& rows) {
  std::array<std::string_view, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = rows[i].name;
  return out;
}

}  // namespace tovrin::core

namespace tovrin::base {
TOVRIN_ENUM_NAMES(core::ProbeArea, TOVRIN_PROBE_AREA_LIST)

template <>
struct EnumNames<core::FindingId> {
  static constexpr auto names = core::names_of(core::kFindings);
};

template <>
struct EnumNames<core::Topic> {
  static constexpr auto names = core::names_of(core::kTopics);
};
}  // namespace tovrin::base
