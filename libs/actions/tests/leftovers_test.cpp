// Putting back what fixes that did not finish left, on a journal in a temporary folder and the
// sample PC: by setting, never under a later fix that keeps the same setting.

#include "tovrin/actions/leftovers.hpp"

#include <optional>

#include "action_test_support.hpp"
#include "tovrin/testing/journal_steps.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::actions {
namespace {

using namespace testing;
using core::PlatformError;

constexpr std::int64_t kCreated = 1'700'000'000;

class Leftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_.reset();
    folder_.emplace();
    auto opened = open_journal(folder_->path());
    ASSERT_TRUE(opened) << opened.error().display();
    journal_.emplace(std::move(*opened));
    pc_ = fresh_pc();
  }

  // An entry of one step, in `status`; its step not undone unless the status is undone.
  std::int64_t add(std::string_view action_id, std::string_view rollback, EntryStatus status) {
    auto id = insert_entry(*journal_, kCreated, "recipe.x");
    EXPECT_TRUE(id);
    EXPECT_TRUE(test_support::insert_step(*journal_, *id, action_id, rollback));
    if (status == EntryStatus::undone) {
      EXPECT_TRUE(mark_step_undone(*journal_, *id, 0));
    }
    if (status != EntryStatus::applying) {
      EXPECT_TRUE(set_entry_status(*journal_, *id, status));
    }
    return id.value_or(0);
  }
  JournalEntry load(std::int64_t id) { return journal_load(*journal_, id).value(); }
  std::vector<std::string> call_texts() {
    std::vector<std::string> out;
    for (const auto& call : pc_->calls()) out.push_back(call.args);
    return out;
  }

  std::optional<test_support::TempDir> folder_;
  std::optional<Journal> journal_;
  std::shared_ptr<ScriptedPc> pc_;
};

// A leftover under a later step of the same action: what the later step keeps stays with the
// leftover's entry, the rest is put back. A later step undone keeps nothing.
TEST_F(Leftovers, ASettingALaterFixKeepsStaysWithItsEntryTheRestGoesBack) {
  struct Case {
    const char* what;
    const char* action;
    const char* left;
    const char* later;
    EntryStatus later_status;
    std::vector<std::string> calls;  // the arguments of the calls that put back
    const char* stays;               // what the leftover still holds; null when put back whole
  } cases[] = {
      {"startup: the later fix was asked for one of the two",
       "startup.disable",
       R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam"],"reenable":["HKCU:Run:Spotify","HKCU:Run:Steam"]})",
       R"({"items":["HKCU:Run:Steam"],"reenable":[]})",
       EntryStatus::applied,
       {"HKCU:Run:Spotify true"},
       R"({"items":["HKCU:Run:Spotify","HKCU:Run:Steam"],"reenable":["HKCU:Run:Steam"]})"},
      {"startup: a later document that does not say what it was asked for",
       "startup.disable",
       R"({"reenable":["HKCU:Run:Steam"]})",
       R"({"reenable":[]})",
       EntryStatus::applied,
       {},
       R"({"reenable":["HKCU:Run:Steam"]})"},
      {"startup: the later fix undone",
       "startup.disable",
       R"({"reenable":["HKCU:Run:Steam"]})",
       R"({"reenable":[]})",
       EntryStatus::undone,
       {"HKCU:Run:Steam true"},
       nullptr},
      {"startup: the later fix is a leftover too",
       "startup.disable",
       R"({"reenable":["HKCU:Run:Steam"]})",
       R"({"items":["HKCU:Run:Steam"],"reenable":["HKCU:Run:Steam"]})",
       EntryStatus::failed,
       {"HKCU:Run:Steam true"},
       nullptr},
      {"DNS: the later fix changed one adapter of the two",
       "network.use_public_dns",
       R"({"previous":[{"adapter":"Wi-Fi","servers":[]},{"adapter":"Ethernet","servers":["10.0.0.1"]}]})",
       R"({"adapters":["Wi-Fi"],"previous":[{"adapter":"Wi-Fi","servers":["192.168.1.1"]}]})",
       EntryStatus::applied,
       {R"([{"adapter":"Ethernet","servers":["10.0.0.1"]}])"},
       R"({"previous":[{"adapter":"Wi-Fi","servers":[]}]})"},
      {"DNS: the later fix found one of the two on the public pair",
       "network.use_public_dns",
       R"({"adapters":["Wi-Fi","Ethernet"],"previous":[{"adapter":"Wi-Fi","servers":[]},)"
       R"({"adapter":"Ethernet","servers":["10.0.0.1"]}]})",
       R"({"adapters":["Ethernet"],"previous":[]})",
       EntryStatus::applied,
       {R"([{"adapter":"Wi-Fi","servers":[]}])"},
       R"({"adapters":["Wi-Fi","Ethernet"],"previous":[{"adapter":"Ethernet","servers":["10.0.0.1"]}]})"},
      {"DNS: the later fix changed neither and found neither on the pair",
       "network.use_public_dns",
       R"({"previous":[{"adapter":"Ethernet","servers":["10.0.0.1"]}]})",
       R"({"adapters":[],"previous":[]})",
       EntryStatus::applied,
       {R"([{"adapter":"Ethernet","servers":["10.0.0.1"]}])"},
       nullptr},
      {"DNS: a later document that does not say what it found on the pair",
       "network.use_public_dns",
       R"({"previous":[{"adapter":"Ethernet","servers":["10.0.0.1"]}]})",
       R"({"previous":[]})",
       EntryStatus::applied,
       {},
       R"({"previous":[{"adapter":"Ethernet","servers":["10.0.0.1"]}]})"},
      {"proxy: every later fix keeps the switch off",
       "network.clear_proxy",
       R"({"was_enabled":true})",
       R"({"was_enabled":false})",
       EntryStatus::applied,
       {},
       R"({"was_enabled":true})"},
      {"adapters: every later fix keeps every adapter on",
       "network.enable_adapters",
       R"({"enabled":["Ethernet"]})",
       R"({"enabled":[]})",
       EntryStatus::applied,
       {},
       R"({"enabled":["Ethernet"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const auto left = add(c.action, c.left, EntryStatus::failed);
    const auto later = add(c.action, c.later, c.later_status);
    // The later leftover goes back first, newest first, and keeps nothing then.
    pc_->clear_calls();
    ASSERT_TRUE(put_back_leftovers(*journal_, ActionRegistry{}, *pc_));
    std::vector<std::string> calls = call_texts();
    if (c.later_status == EntryStatus::failed) calls.erase(calls.begin());
    EXPECT_EQ(calls, c.calls);
    const auto step = load(left).steps.at(0);
    EXPECT_EQ(step.undone, c.stays == nullptr);
    EXPECT_EQ(step.rollback.dump(), c.stays ? c.stays : c.left);
    EXPECT_EQ(load(left).status, EntryStatus::failed);
    EXPECT_EQ(load(later).status, c.later_status);
    // What stays is still marked, so each start looks at it again; nothing goes back twice.
    EXPECT_EQ(unsettled_entry_ids(*journal_).value(),
              c.stays ? std::vector<std::int64_t>{left} : std::vector<std::int64_t>{});
    pc_->clear_calls();
    ASSERT_TRUE(put_back_leftovers(*journal_, ActionRegistry{}, *pc_));
    EXPECT_TRUE(pc_->calls().empty());
  }
}

// A newer leftover that cannot go back keeps an older one of the same settings where it is, and
// an entry cut short whose change is kept by a later fix is no longer applying.
TEST_F(Leftovers, NothingGoesBackUnderANewerLeftoverThatCannot) {
  const auto older =
      add("startup.disable", R"({"items":["HKCU:Run:Steam"],"reenable":["HKCU:Run:Steam"]})",
          EntryStatus::applying);
  const auto other = add("network.clear_proxy", R"({"was_enabled":true})", EntryStatus::failed);
  const auto newer =
      add("startup.disable", R"({"items":["HKCU:Run:Steam"],"reenable":["HKCU:Run:Steam"]})",
          EntryStatus::failed);
  pc_->fail_always(Op::set_startup_enabled, PlatformError::needs_admin());
  pc_->clear_calls();
  auto result = put_back_leftovers(*journal_, ActionRegistry{}, *pc_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().entry_id, newer);
  EXPECT_EQ(result.error().error.display(), "needs administrator rights");
  // Tried once, for the newer entry only; the proxy, another setting, went back all the same.
  EXPECT_EQ(pc_->calls_of(Op::set_startup_enabled).size(), 1u);
  EXPECT_TRUE(load(other).steps.at(0).undone);
  EXPECT_FALSE(load(older).steps.at(0).undone);
  EXPECT_EQ(load(older).status, EntryStatus::failed);
  EXPECT_EQ(unsettled_entry_ids(*journal_).value(), (std::vector<std::int64_t>{newer, older}));

  // Only the leftovers of the actions asked for are looked at.
  pc_->clear_scripts();
  pc_->clear_calls();
  const std::string_view proxy_action[] = {"network.clear_proxy"};
  ASSERT_TRUE(put_back_leftovers_of(*journal_, ActionRegistry{}, *pc_, proxy_action));
  EXPECT_TRUE(pc_->calls().empty());
  const std::string_view startup_action[] = {"startup.disable"};
  ASSERT_TRUE(put_back_leftovers_of(*journal_, ActionRegistry{}, *pc_, startup_action));
  EXPECT_EQ(pc_->calls_of(Op::set_startup_enabled).size(), 2u);
  EXPECT_EQ(unsettled_entry_ids(*journal_).value(), std::vector<std::int64_t>{});
}

}  // namespace
}  // namespace tovrin::actions
