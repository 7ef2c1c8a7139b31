// What the page receives, kept as JSON files beside the page's tests (TOVRIN_CONTRACT_DIR), where
// the page's contract tests check them against its types and render its screens from them. Each
// file is one call as the page makes it: the command, its arguments, the events it brought and
// the answer; beside them, topics.json holds the ids a check is keyed by and recipes.json the
// recipes a fix may name, which the page's lists must equal. With TOVRIN_UPDATE_CONTRACT=1 the
// files are written anew (then run the page's tests on them); otherwise every file must equal what
// the commands answer now, so a change of what the page receives cannot pass unnoticed.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "shell_support.hpp"
#include "tovrin/actions/fix_planning.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::shell {
namespace {

using test_support::read_file;

namespace fs = std::filesystem;
using base::OrderedJson;
using webhost::PageDelivery;
using namespace testing;

bool updating() {
  const char* value = std::getenv("TOVRIN_UPDATE_CONTRACT");
  return value && std::string_view(value) == "1";
}

// Where two texts part: the first line that differs, in both.
std::string first_difference(const std::string& want, const std::string& got) {
  std::istringstream a(want);
  std::istringstream b(got);
  std::string la;
  std::string lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "same lines";
    if (!more_a || !more_b || la != lb) {
      return fmt::format("line {}: committed `{}`, now `{}`", line, more_a ? la : "<end>",
                         more_b ? lb : "<end>");
    }
  }
}

constexpr std::string_view kHint =
    "; if the change is meant, run this test with TOVRIN_UPDATE_CONTRACT=1 and then the page's "
    "tests (npm test in apps/desktop/ui)";

// Writes one file (update mode) or checks that the committed one holds `text`.
void settle_file(const fs::path& path, std::string_view label, const std::string& text) {
  if (updating()) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  if (!fs::exists(path)) {
    ADD_FAILURE() << label << " is missing" << kHint;
    return;
  }
  const auto want = read_file(path);
  EXPECT_TRUE(want == text) << label << " differs, " << first_difference(want, text) << kHint;
}

// Probe areas finish in any order; the files list their events in area order.
std::size_t area_rank(const OrderedJson& payload) {
  const auto name = payload.is_string() ? payload.get<std::string>() : std::string();
  const auto area = base::enum_from_name<core::ProbeArea>(name);
  return area ? static_cast<std::size_t>(*area) : base::enum_count<core::ProbeArea>();
}

// One simulated PC seen through the app as the page sees it; each call becomes one file of the
// PC's folder.
class PageSession {
 public:
  PageSession(std::string folder, std::shared_ptr<ScriptedPc> pc)
      : folder_(std::move(folder)), pc_(std::move(pc)) {
    auto options = options_for(pc_, data_.path());
    options.clock = [now = now_] { return now->load(); };
    host_ = start_app(options);
  }

  // Moves the app's clock on, so journal entries differ in time.
  void wait_minutes(int minutes) { *now_ += 60 * minutes; }

  ScriptedPc& pc() { return *pc_; }

  // Sends one call as the page does, records it as `<name>.json` and answers the reply.
  webhost::HeadlessHost::Reply call(std::string_view name, std::string_view command,
                                    base::Json args = base::Json::object()) {
    const std::size_t before = host_->page().size();
    const auto id = host_->send(command, args);
    const auto reply = host_->wait_reply(id);

    OrderedJson events = OrderedJson::array();
    const auto delivered = host_->page();
    for (std::size_t i = before; i < delivered.size(); ++i) {
      const auto& d = delivered[i];
      if (d.kind != PageDelivery::Kind::event) continue;
      OrderedJson event = OrderedJson::object();
      event["event"] = d.event;
      event["payload"] = d.value;
      events.push_back(std::move(event));
    }
    if (command == "scan" || command == "topic_check") {
      std::stable_sort(events.begin(), events.end(),
                       [](const OrderedJson& a, const OrderedJson& b) {
                         return area_rank(a["payload"]) < area_rank(b["payload"]);
                       });
    }

    OrderedJson exchange = OrderedJson::object();
    exchange["command"] = command;
    exchange["args"] = OrderedJson(args);
    exchange["events"] = std::move(events);
    exchange["ok"] = reply.ok;
    exchange["answer"] = reply.value;
    const auto [_, fresh] = files_.emplace(std::string(name) + ".json", exchange.dump(2) + "\n");
    EXPECT_TRUE(fresh) << name << " recorded twice";
    return reply;
  }

  // Writes the files (update mode) or compares them with the committed ones.
  void settle() {
    const fs::path dir = fs::path(TOVRIN_CONTRACT_DIR) / folder_;
    std::set<std::string> committed;
    if (fs::is_directory(dir)) {
      for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".json") committed.insert(entry.path().filename().string());
      }
    }
    for (const auto& name : committed) {
      if (files_.contains(name)) continue;
      if (updating()) {
        fs::remove(dir / name);
      } else {
        ADD_FAILURE() << folder_ << "/" << name << " is no longer produced" << kHint;
      }
    }
    for (const auto& [name, text] : files_) settle_file(dir / name, folder_ + "/" + name, text);
  }

 private:
  std::string folder_;
  std::shared_ptr<ScriptedPc> pc_;
  TempFolder data_;
  std::shared_ptr<std::atomic<std::int64_t>> now_ =
      std::make_shared<std::atomic<std::int64_t>>(kNow);
  std::unique_ptr<webhost::HeadlessHost> host_;
  std::map<std::string, std::string> files_;
};

base::Json fixes_of(base::Json request) {
  return base::Json{{"fixes", base::Json::array({std::move(request)})}};
}

base::Json fix(std::string_view finding_id, std::string_view recipe_id, base::Json params) {
  return base::Json{{"finding_id", finding_id}, {"recipe_id", recipe_id}, {"params", params}};
}

// The request the disk view sends: every area with something in it, and their bytes.
base::Json disk_request(const OrderedJson& disk_report) {
  base::Json areas = base::Json::array();
  std::uint64_t bytes = 0;
  for (const auto& measured_area : disk_report["cleanable"]) {
    const auto measured = measured_area[1]["bytes"].get<std::uint64_t>();
    if (measured == 0) continue;
    areas.push_back(measured_area[0].get<std::string>());
    bytes += measured;
  }
  return fix("disk_topic", "free_disk_space", {{"areas", areas}, {"bytes", bytes}});
}

// The request the slow view sends: the enabled programs it proposes at first.
base::Json startup_request(const OrderedJson& slow_report) {
  base::Json items = base::Json::array();
  for (const auto& item : slow_report["startup"]) {
    if (item["enabled"] == true && item["can_change"] == true && item["class"] == "candidate") {
      items.push_back(item["id"].get<std::string>());
    }
  }
  return fix("startup_topic", "disable_startup_items", {{"items", items}});
}

// The sample PC: a problem in every topic. Checks, the three fixes the page offers, history,
// undo (and an undo that comes too late), a fix that fails half-way, history again.
TEST(Contract, SamplePc) {
  PageSession page("sample", ScriptedPc::sample());
  const auto scan = page.call("scan", "scan");
  OrderedJson reports;
  for (const char* topic : {"disk", "slow", "adware", "all"}) {
    const auto reply =
        page.call(fmt::format("topic_check.{}", topic), "topic_check", {{"topic", topic}});
    ASSERT_TRUE(reply.ok);
    reports[topic] = reply.value;
  }
  const auto network = page.call("network_check", "network_check");
  ASSERT_EQ(network.value["problem"], "proxy");

  const auto disk = disk_request(reports["disk"]);
  const auto startup = startup_request(reports["slow"]);
  ASSERT_FALSE(startup["params"]["items"].empty());
  const auto proxy = fix("network_proxy", "clear_proxy", base::Json::object());
  // The assistant offers clearing the DNS cache whatever the check found.
  const auto flush = fix("assistant", "flush_dns", base::Json::object());
  for (const auto* request : {&disk, &startup, &proxy, &flush}) {
    page.call(fmt::format("preview_fix.{}", (*request)["recipe_id"].get<std::string>()),
              "preview_fix",
              {{"recipeId", (*request)["recipe_id"]}, {"params", (*request)["params"]}});
  }
  // The assistant proposes a finding's own recipe with that finding's parameters.
  for (const auto& finding : scan.value["findings"]) {
    if (finding["recipe_id"].is_null()) continue;
    page.call(fmt::format("preview_fix.finding.{}", finding["id"].get<std::string>()),
              "preview_fix", {{"recipeId", finding["recipe_id"]}, {"params", finding["params"]}});
  }

  page.call("apply_fixes.free_disk_space", "apply_fixes", fixes_of(disk));
  page.wait_minutes(2);
  const auto applied =
      page.call("apply_fixes.disable_startup_items", "apply_fixes", fixes_of(startup));
  const auto startup_entry = applied.value["outcomes"][0]["entry_id"];
  ASSERT_TRUE(startup_entry.is_number());
  page.wait_minutes(3);
  page.call("apply_fixes.clear_proxy", "apply_fixes", fixes_of(proxy));
  page.call("network_check.after_clear_proxy", "network_check");
  page.call("history", "history");

  page.wait_minutes(5);
  page.call("undo_fix", "undo_fix", {{"id", startup_entry}});
  page.call("undo_fix.again", "undo_fix", {{"id", startup_entry}});
  page.call("history.after_undo", "history");

  // The programs are on again; switching the last one off fails, so the fix rolls back.
  page.wait_minutes(1);
  page.pc().fail_when(test_support::Op::set_startup_enabled,
                      startup["params"]["items"].back().get<std::string>() + " false",
                      core::PlatformError::needs_admin());
  page.call("apply_fixes.disable_startup_items.failed", "apply_fixes", fixes_of(startup));
  page.call("history.after_failure", "history");
  page.settle();
}

// The names the commands accept, as their refusal of an unknown name lists them, for the page to
// compare with its own lists; and the commands that only act.
TEST(Contract, Names) {
  PageSession page("names", ScriptedPc::sample());
  page.call("topic_check", "topic_check", {{"topic", "?"}});
  page.call("open_system_page", "open_system_page", {{"page", "?"}});
  page.call("open_website", "open_website", {{"site", "?"}});
  page.call("open_system_page.windows_update", "open_system_page", {{"page", "windows_update"}});
  page.call("open_website.speedtest", "open_website", {{"site", "speedtest"}});
  page.call("restart_computer", "restart_computer");
  page.settle();
}

// The ids a check is keyed by, for the page to compare with its own lists: the probe areas (its
// progress steps), the areas a report can call fine, each topic's areas and the findings it
// keeps, and the area each finding counts against.
TEST(Contract, Topics) {
  auto names = [](const auto& values) {
    OrderedJson out = OrderedJson::array();
    for (auto value : values) out.push_back(base::enum_name(value));
    return out;
  };
  OrderedJson topics = OrderedJson::array();
  for (const auto& info : core::kTopics) {
    OrderedJson ids = OrderedJson::array();
    for (const auto& finding : core::kFindings) {
      if (core::topic_keeps(info.topic, finding.id)) ids.push_back(finding.name);
    }
    OrderedJson topic = OrderedJson::object();
    topic["topic"] = info.name;
    topic["areas"] = names(info.areas);
    topic["finding_ids"] = std::move(ids);
    topics.push_back(std::move(topic));
  }
  OrderedJson findings = OrderedJson::array();
  for (const auto& info : core::kFindings) {
    OrderedJson finding = OrderedJson::object();
    finding["id"] = info.name;
    finding["area"] = info.area ? OrderedJson(base::enum_name(*info.area)) : OrderedJson(nullptr);
    findings.push_back(std::move(finding));
  }
  OrderedJson table = OrderedJson::object();
  table["probe_areas"] = names(base::enum_values<core::ProbeArea>());
  table["fine_areas"] = names(core::kFineAreas);
  table["topics"] = std::move(topics);
  table["findings"] = std::move(findings);
  settle_file(fs::path(TOVRIN_CONTRACT_DIR) / "topics.json", "topics.json", table.dump(2) + "\n");
}

// The recipes a fix request may name, in catalog order, and whether a fix of each can be undone,
// for the page to compare with its own list and its sample data.
TEST(Contract, Recipes) {
  OrderedJson recipes = OrderedJson::array();
  for (const auto& recipe : actions::recipe_catalog().recipes) {
    OrderedJson entry = OrderedJson::object();
    entry["id"] = recipe.id;
    entry["reversible"] = actions::all_actions_reversible(actions::action_ids(recipe));
    recipes.push_back(std::move(entry));
  }
  settle_file(fs::path(TOVRIN_CONTRACT_DIR) / "recipes.json", "recipes.json",
              recipes.dump(2) + "\n");
}

// A PC with nothing to fix: the all-fine screens and an empty history.
constexpr std::string_view kHealthyPc = R"({
  "drives": [{"letter": "C:", "total_bytes": 512110190592, "free_bytes": 301234567168}],
  "physical_disks": [{"name": "NVMe SSD 512GB"}],
  "startup_entries": [{"name": "OneDrive"}, {"name": "SecurityHealth", "machine": true}],
  "update_status": {"days": 4},
  "security_status": {"definitions_age_days": 0},
  "uptime_secs": 7200,
  "network": {"adapters": [{"name": "Ethernet", "ip": "192.168.1.20", "gateway": "192.168.1.1"}]},
  "browser_profiles": [{"browser": "edge"}],
  "installed_apps": [
    {"name": "Microsoft Edge", "publisher": "Microsoft Corporation", "days_ago": 200}
  ],
  "clean_areas": {"user_temp": {"bytes": 20480000, "files": 112}}
})";

TEST(Contract, HealthyPc) {
  PageSession page("healthy", pc_from(kHealthyPc));
  page.call("scan", "scan");
  page.call("topic_check.all", "topic_check", {{"topic", "all"}});
  // Defender is the one guard here, so the adware view offers its scan.
  page.call("topic_check.adware", "topic_check", {{"topic", "adware"}});
  page.call("defender_scan", "defender_scan");
  page.call("network_check", "network_check");
  page.call("history", "history");
  page.settle();
}

// The same PC without any network adapter, and without the helper service.
TEST(Contract, OfflinePc) {
  auto description = from_text(kHealthyPc);
  description["network"]["adapters"] = base::Json::array();
  description["helper_service_installed"] = false;
  PageSession page("offline", pc_from(base::to_compact_text(description)));
  page.call("network_check", "network_check");
  page.settle();
}

// A PC with room on its disk but a disk that fails, much to clean, old virus definitions, updates
// long overdue, a restart waiting while the uptime cannot be read, a new program, and no helper
// service, so its machine-wide startup entries cannot be changed from the page.
constexpr std::string_view kWornPc = R"({
  "drives": [{"letter": "C:", "total_bytes": 512110190592, "free_bytes": 301234567168}],
  "physical_disks": [{"name": "NVMe SSD 512GB"}, {"name": "ST1000DM010", "health": "failing"}],
  "startup_entries": [
    {"name": "OneDrive"},
    {"name": "Spotify", "publisher": "Spotify AB"},
    {"name": "Adobe Acrobat Update", "machine": true}
  ],
  "update_status": {"days": 120, "reboot_required": true},
  "security_status": {"definitions_age_days": 10},
  "network": {"adapters": [{"name": "Ethernet", "ip": "192.168.1.20", "gateway": "192.168.1.1"}]},
  "browser_profiles": [{"browser": "chrome", "search_host": "www.google.com"}],
  "installed_apps": [{"name": "Coupon Helper", "days_ago": 2}],
  "clean_areas": {
    "user_temp": {"bytes": 2100000000, "files": 5200},
    "browser_cache": {"bytes": 900000000, "files": 3100}
  },
  "helper_service_installed": false
})";

TEST(Contract, WornPc) {
  auto pc = pc_from(kWornPc);
  pc->fail_always(test_support::Op::uptime_secs, core::PlatformError::os("uptime unknown"));
  PageSession page("worn", pc);
  page.call("scan", "scan");
  OrderedJson disk;
  for (const char* topic : {"disk", "slow", "adware", "all"}) {
    const auto reply =
        page.call(fmt::format("topic_check.{}", topic), "topic_check", {{"topic", topic}});
    if (std::string_view(topic) == "disk") disk = reply.value;
  }
  // Without the helper service Windows makes no restore point; the clean-up goes on.
  page.call("apply_fixes.free_disk_space", "apply_fixes", fixes_of(disk_request(disk)));
  page.settle();
}

// A PC on which every reading fails: each view empty or null, nothing found, nothing fine, and
// the network check as for a PC without adapters.
TEST(Contract, UnreadablePc) {
  auto pc = ScriptedPc::sample();
  using test_support::Op;
  for (auto op : {Op::startup_entries, Op::drives, Op::physical_disks, Op::update_status,
                  Op::security_status, Op::uptime_secs, Op::area_size, Op::browser_profiles,
                  Op::installed_apps, Op::network_status}) {
    pc->fail_always(op, core::PlatformError::os("Access is denied. (os error 5)"));
  }
  PageSession page("unreadable", pc);
  page.call("scan", "scan");
  for (const char* topic : {"disk", "slow", "adware", "all"}) {
    page.call(fmt::format("topic_check.{}", topic), "topic_check", {{"topic", topic}});
  }
  page.call("network_check", "network_check");
  page.settle();
}

// The sample PC with its proxy off and only its Wi-Fi adapter, changed by `edit`.
template <class Edit>
std::shared_ptr<ScriptedPc> wifi_fault(Edit edit) {
  return sample_pc_with([&](base::Json& pc) {
    auto& network = pc["network"];
    network["proxy_enabled"] = false;
    network["adapters"] = base::Json::array({network["adapters"][0]});
    edit(network, network["adapters"][0]);
  });
}

// The network fixes the page offers, each on a PC with the fault it mends: the check, the fix,
// the check after it.
TEST(Contract, NetworkFaults) {
  PageSession disabled("disabled_adapter",
                       wifi_fault([](base::Json&, base::Json& wifi) { wifi["disabled"] = true; }));
  disabled.call("network_check", "network_check");
  disabled.call("apply_fixes.turn_on_adapter", "apply_fixes",
                fixes_of(fix("network_adapter_disabled", "turn_on_adapter", base::Json::object())));
  disabled.call("network_check.after_fix", "network_check");
  disabled.settle();

  PageSession address("no_address", wifi_fault([](base::Json&, base::Json& wifi) {
                        wifi["ip"] = "169.254.10.20";
                        wifi["gateway"] = nullptr;
                      }));
  address.call("network_check", "network_check");
  address.call("apply_fixes.renew_ip", "apply_fixes",
               fixes_of(fix("network_no_address", "renew_ip", base::Json::object())));
  address.call("network_check.after_fix", "network_check");
  address.settle();

  // A stale cache in front of DNS servers that do not answer: clearing the cache is not enough,
  // public DNS is; then its undo puts the old servers back.
  PageSession dns("dns_fault", wifi_fault([](base::Json& network, base::Json&) {
                    network["dns_cache_stale"] = true;
                    network["automatic_dns_works"] = false;
                  }));
  dns.call("network_check", "network_check");
  dns.call("apply_fixes.flush_dns", "apply_fixes",
           fixes_of(fix("network_dns_broken", "flush_dns", base::Json::object())));
  dns.call("network_check.after_flush_dns", "network_check");
  dns.wait_minutes(1);
  const auto switched =
      dns.call("apply_fixes.use_public_dns", "apply_fixes",
               fixes_of(fix("network_dns_broken", "use_public_dns", base::Json::object())));
  dns.call("network_check.after_use_public_dns", "network_check");
  dns.call("history", "history");
  dns.call("undo_fix", "undo_fix", {{"id", switched.value["outcomes"][0]["entry_id"]}});
  dns.call("history.after_undo", "history");
  dns.call("network_check.after_undo", "network_check");
  // Switched again, but the helper service's reply is lost: the result is unknown, and undoable.
  dns.wait_minutes(1);
  dns.pc().lose_reply_next(
      test_support::Op::use_public_dns,
      core::PlatformError::os("the helper service did not answer in time").with_unknown_outcome());
  dns.call("apply_fixes.use_public_dns.unknown", "apply_fixes",
           fixes_of(fix("network_dns_broken", "use_public_dns", base::Json::object())));
  dns.call("history.after_unknown", "history");
  // Asked again while the helper service refuses to put the first change back: the fix does not
  // run, and names the earlier fix in its way.
  dns.wait_minutes(1);
  dns.pc().fail_always(test_support::Op::restore_dns, core::PlatformError::needs_admin());
  dns.call("apply_fixes.use_public_dns.blocked", "apply_fixes",
           fixes_of(fix("network_dns_broken", "use_public_dns", base::Json::object())));
  dns.pc().clear_scripts();
  dns.settle();
}

}  // namespace
}  // namespace tovrin::shell
