#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations.hpp"
#include "tovrin/base/enum_names.hpp"
#include "tovrin/base/ipv4.hpp"

namespace tovrin::service {

// One change this service made that a later request may undo. The caller check cannot tell the
// app from code loaded into the app's image, so an undo is accepted only for what is recorded
// here: never can a caller have the service set values of its own choosing.
struct Change {
  // dns: use_public_dns replaced the adapter's servers, which `servers` holds;
  // adapter: enable_adapters switched the adapter on;
  // startup: set_machine_startup switched the machine-wide entry off.
#define TOVRIN_CHANGE_KIND_LIST(X) X(dns) X(adapter) X(startup)
  enum class Kind { TOVRIN_CHANGE_KIND_LIST(TOVRIN_ENUM_VALUE) };
  Kind kind = Kind::dns;
  std::string name;                 // the adapter or the startup entry
  std::vector<base::Ipv4> servers;  // dns only
  friend bool operator==(const Change&, const Change&) = default;
};

// Whether a recorded change is the one a request names. A startup entry's name is a registry
// value's, which the registry compares without case: the entry switched off as "vendor" is the
// one a later "Vendor" switches on. Adapter names are compared exactly, as the adapter
// operations match them.
bool same_change(const Change& recorded, const Change& named);

// Where the record is kept between runs of the service.
class ChangeStore {
 public:
  virtual ~ChangeStore() = default;
  // The text saved last; nothing when none was ever saved. The error is the system's text.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> load() = 0;
  // Replaces the text whole, or leaves the old one; the error is the system's text.
  [[nodiscard]] virtual std::expected<void, std::string> save(std::string_view text) = 0;
};

// The changes not yet undone, oldest first; read from the store on first use. A change is
// recorded before it is made, and goes when it is undone or turns out not to have been made.
// Entries match by same_change. An entry matching one held is not added again: the one entry
// vouches for the undo, and the newest undo of that setting drops it. Each kind keeps its newest
// kKept, however old they are, so the undo of a change a failed fix left behind works whenever it
// comes, and no flood of one kind of change pushes another kind's out.
class ChangeRecord {
 public:
  static constexpr std::size_t kKept = 200;

  explicit ChangeRecord(ChangeStore& store) : store_(store) {}

  [[nodiscard]] PlatformResult<bool> holds(const Change& change);
  // Adds the changes not held yet; saves only when one was added. Fails, and the change must not
  // be made, when the record cannot be saved.
  [[nodiscard]] PlatformResult<void> add(const std::vector<Change>& changes);
  // Removes the newest entry matching each change. An entry that cannot be removed from the
  // store stays: it allows no more than putting back what was there before.
  void drop(const std::vector<Change>& changes);

 private:
  [[nodiscard]] PlatformResult<std::vector<Change>*> changes();
  [[nodiscard]] PlatformResult<void> save();

  ChangeStore& store_;
  std::optional<std::vector<Change>> changes_;
};

// The stored form: {"changes":[{"kind":"dns","name":"Ethernet","servers":["192.168.1.1"]},
// {"kind":"adapter","name":"Wi-Fi"},{"kind":"startup","name":"OneDrive"}]}.
std::string write_changes(const std::vector<Change>& changes);
[[nodiscard]] std::expected<std::vector<Change>, std::string> read_changes(std::string_view text);

}  // namespace tovrin::service
