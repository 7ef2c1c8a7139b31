/*
 * Keeps the record of changes this service may later undo, cached in memory and saved as JSON
 * through a ChangeStore. changes() loads the stored text once and parses it with read_changes. add
 * and drop edit the cached list and save it whole with write_changes. same_change decides which
 * entries match, for holds, add and drop alike.
 */
#include "change_record.hpp"

#include <algorithm>
#include <array>

#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/json.hpp"
#include "tovrin/base/registry_value.hpp"
#include "tovrin/base/result.hpp"

namespace tovrin::base {
TOVRIN_ENUM_NAMES(service::Change::Kind, TOVRIN_CHANGE_KIND_LIST)
}  // namespace tovrin::base

namespace tovrin::service {

bool same_change(const Change& recorded, const Change& named) {
  // Servers must match in full and in the same order; the kind decides how names are compared.
  if (recorded.kind != named.kind || recorded.servers != named.servers) return false;
  if (recorded.kind != Change::Kind::startup) return recorded.name == named.name;
  return base::same_registry_name(recorded.name, named.name);
}

namespace {

auto matching(const Change& change) {
  // The lambda holds change by reference, so it must not outlive that change; each call below uses
  // it at once.
  return [&change](const Change& held) { return same_change(held, change); };
}

}  // namespace

std::string write_changes(const std::vector<Change>& changes) {
  base::OrderedJson list = base::OrderedJson::array();
  for (const auto& change : changes) {
    base::OrderedJson item = base::OrderedJson::object();
    item["kind"] = base::enum_name(change.kind);
    item["name"] = change.name;
    // Only dns entries get a servers key; read_changes ignores that key on the other kinds.
    if (change.kind == Change::Kind::dns) {
      base::OrderedJson servers = base::OrderedJson::array();
      for (const auto& server : change.servers) servers.push_back(base::format_ipv4(server));
      item["servers"] = std::move(servers);
    }
    list.push_back(std::move(item));
  }
  base::OrderedJson doc = base::OrderedJson::object();
  doc["changes"] = std::move(list);
  return base::to_compact_text(doc) + '\n';
}

std::expected<std::vector<Change>, std::string> read_changes(std::string_view text) {
  auto doc = base::parse_json_strict(text);
  if (!doc) return std::unexpected(doc.error().text);
  auto fault = [](std::string what) { return std::unexpected("change record: " + what); };
  if (!doc->is_object() || !doc->contains("changes") || !(*doc)["changes"].is_array()) {
    return fault("no list of changes");
  }
  std::vector<Change> out;
  // Any malformed entry fails the whole read, so no partial list is returned.
  for (const auto& item : (*doc)["changes"]) {
    if (!item.is_object() || !item.contains("kind") || !item["kind"].is_string() ||
        !item.contains("name") || !item["name"].is_string()) {
      return fault("an entry without kind or name");
    }
    auto kind = base::enum_from_name<Change::Kind>(item["kind"].get<std::string>());
    if (!kind) return fault("unknown kind");
    Change change{*kind, item["name"].get<std::string>(), {}};
    if (change.kind == Change::Kind::dns) {
      if (!item.contains("servers") || !item["servers"].is_array()) return fault("no servers");
      for (const auto& server : item["servers"]) {
        auto address =
            server.is_string() ? base::parse_ipv4(server.get<std::string>()) : std::nullopt;
        if (!address) return fault("a server that is no IPv4 address");
        change.servers.push_back(*address);
      }
    }
    out.push_back(std::move(change));
  }
  return out;
}

PlatformResult<std::vector<Change>*> ChangeRecord::changes() {
  if (changes_) return &*changes_;
  auto text = store_.load();
  // A load failure is not cached, so the next call tries the store again.
  if (!text) return std::unexpected(PlatformError::os("change record: " + text.error()));
  // A record that cannot be read vouches for nothing; the next change replaces it.
  auto read = *text ? read_changes(**text) : std::vector<Change>{};
  changes_ = read ? std::move(*read) : std::vector<Change>{};
  return &*changes_;
}

PlatformResult<void> ChangeRecord::save() {
  if (auto saved = store_.save(write_changes(*changes_)); !saved) {
    return std::unexpected(PlatformError::os("change record: " + saved.error()));
  }
  return {};
}

PlatformResult<bool> ChangeRecord::holds(const Change& change) {
  TOVRIN_TRY(list, changes());
  return std::any_of((*list)->begin(), (*list)->end(), matching(change));
}

PlatformResult<void> ChangeRecord::add(const std::vector<Change>& added) {
  TOVRIN_TRY(list, changes());
  auto& held = **list;
  // before lets a failed save restore the cached list, trimmed entries included.
  auto before = held;
  std::vector<Change::Kind> grown;
  for (const auto& change : added) {
    // Each change is checked against held, including ones pushed earlier in this loop, so
    // duplicates within one call collapse too.
    if (std::any_of(held.begin(), held.end(), matching(change))) continue;
    held.push_back(change);
    grown.push_back(change.kind);
  }
  if (grown.empty()) return {};
  // The oldest of a kind over its share goes; the other kinds keep theirs.
  for (auto kind : grown) {
    auto of_kind = [kind](const Change& each) { return each.kind == kind; };
    auto count = static_cast<std::size_t>(std::count_if(held.begin(), held.end(), of_kind));
    auto it = held.begin();
    // E.g. 200 adapter entries are held and one more is added: count is 201, the first adapter
    // entry from the front is erased, and dns and startup entries are passed over.
    while (count > kKept) {
      if (of_kind(*it)) {
        it = held.erase(it);
        --count;
      } else {
        ++it;
      }
    }
  }
  if (auto saved = save(); !saved) {
    // The store was not replaced, so the cached list goes back to match it, and the caller must
    // not make the change.
    held = std::move(before);
    return saved;
  }
  return {};
}

void ChangeRecord::drop(const std::vector<Change>& dropped) {
  auto list = changes();
  if (!list) return;
  bool changed = false;
  for (const auto& change : dropped) {
    // Searching from the end removes the newest match; std::next(it).base() is the forward
    // iterator to that same element.
    auto it = std::find_if((*list)->rbegin(), (*list)->rend(), matching(change));
    if (it == (*list)->rend()) continue;
    (*list)->erase(std::next(it).base());
    changed = true;
  }
  // A failed save leaves the entry in the store while the cached list has lost it, so the next
  // save that succeeds removes it there too.
  if (changed) base::ignore_error(save(), "an entry left in the store allows only putting back");
}

}  // namespace tovrin::service
