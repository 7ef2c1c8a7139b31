// The router as the page meets it: every call goes through the host, its permission gate and
// argument reading to the command bodies on the simulated PC.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shell_support.hpp"

namespace tovrin::shell {
namespace {

using core::PlatformError;
using webhost::PageDelivery;
using namespace testing;

// Fixture that starts the whole app on the headless host over a sample scripted PC, with the app's
// folders under a fresh temporary folder. Each test reaches the command bodies only through host
// commands, as the page would.
class Router : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_ = ScriptedPc::sample();
    host_ = start_app(options_for(pc_, data_.path()));
    // Start-up already makes calls to the PC, so the log is cleared afterwards. Checks of
    // pc_->calls() then see only what a test's own commands caused.
    pc_->clear_calls();
  }
  // Parses the argument text to JSON and waits for the reply, so each test can write arguments
  // exactly as the page would send them.
  webhost::HeadlessHost::Reply call(std::string_view command, std::string_view args) {
    return host_->invoke(command, from_text(args));
  }

  // Members are destroyed in reverse order, so the host goes first, then the PC, and the temporary
  // folder holding the app's data is removed last.
  TempFolder data_;
  std::shared_ptr<ScriptedPc> pc_;
  std::unique_ptr<webhost::HeadlessHost> host_;
};

// Each command answers only under its exact snake_case name. On the fresh app the journal is
// empty, so undo_fix of id 1 fails and history is "[]". An empty apply_fixes list makes no restore
// point.
TEST_F(Router, AnswersTheElevenCommandsByTheirExactNames) {
  struct Case {
    const char* command;
    const char* args;
    bool ok;
    const char* answer;  // the whole answer, or "" for a report checked elsewhere
  };
  const Case cases[] = {
      {"scan", "{}", true, ""},
      {"topic_check", R"({"topic":"disk"})", true, ""},
      {"network_check", "{}", true, ""},
      {"defender_scan", "{}", true, "true"},  // the sample PC has a threat
      {"apply_fixes", R"({"fixes":[]})", true, R"({"outcomes":[],"restore_point":false})"},
      {"undo_fix", R"({"id":1})", false, "journal entry 1 not found"},
      {"history", "{}", true, "[]"},
      {"preview_fix", R"({"recipeId":"flush_dns","params":{}})", true,
       R"({"changes":["action.network.flush_dns"],"reversible":false})"},
      {"open_website", R"({"site":"speedtest"})", true, "null"},
      {"open_system_page", R"({"page":"wifi"})", true, "null"},
      {"restart_computer", "{}", true, "null"},
  };
  for (const auto& c : cases) {
    const auto reply = call(c.command, c.args);
    EXPECT_EQ(reply.ok, c.ok) << c.command << ": " << text_of(reply);
    // An empty answer means only the ok flag is checked for that command.
    if (*c.answer) {
      EXPECT_EQ(text_of(reply), c.answer) << c.command;
    }
  }

  // Near misses that differ in case, separator, trailing space or emptiness. None of them may
  // match a command.
  for (const char* name : {"Scan", "SCAN", "topic-check", "topicCheck", "Open_Website",
                           "restart-computer", "history ", ""}) {
    const auto reply = call(name, "{}");
    EXPECT_FALSE(reply.ok) << name;
    // The error echoes the name exactly as sent, so the trailing space and the empty name appear
    // unchanged in the text.
    EXPECT_EQ(text_of(reply), fmt::format("command {} not found", name));
  }
}

// Arguments that cannot be read are refused with the key, the command and the reader's message.
// The command body never runs, so neither the PC nor the journal is touched.
TEST_F(Router, RefusesArgumentsItCannotReadBeforeTheCommandRuns) {
  // Each unknown-variant message lists every accepted value, in this order, each in backticks.
  constexpr std::string_view kSites =
      "`adwcleaner`, `malwarebytes`, `ublock_origin`, `wiztree`, `crystaldiskinfo`, `speedtest`";
  constexpr std::string_view kPages =
      "`windows_update`, `windows_security`, `storage_settings`, `network_settings`, "
      "`proxy_settings`, `chrome_extensions`, `edge_extensions`, `chrome_search`, `edge_search`, "
      "`installed_apps`, `startup_apps`, `display`, `power`, `battery`, `sound`, `bluetooth`, "
      "`printers`, `notifications`, `default_apps`, `troubleshoot`, `wifi`, `mouse`, "
      "`date_time`, `recovery`, `backup`, `camera`, `microphone`";
  struct Case {
    std::string command;
    std::string args;
    std::string text;  // after "invalid args `<key>` for command `<command>`: "
    std::string key;
  };
  // A valid request put first, so the later case shows that items are read in order. Its error
  // names the second item as "item 1", because indices count from zero.
  const auto ok_fix =
      std::string(R"({"finding_id":"proxy","recipe_id":"clear_proxy","params":{}})");
  const Case cases[] = {
      {"open_website", "{}", "missing required key", "site"},
      {"open_website", "[]", "invalid type: sequence, expected a map of arguments", "site"},
      {"open_website", R"({"site":"x"})",
       fmt::format("unknown variant `x`, expected one of {}", kSites), "site"},
      {"open_website", R"({"site":"Speedtest"})",
       fmt::format("unknown variant `Speedtest`, expected one of {}", kSites), "site"},
      {"open_website", R"({"site":null})", "invalid type: null, expected a string", "site"},
      {"open_system_page", R"({"page":21})", "invalid type: integer `21`, expected a string",
       "page"},
      {"open_system_page", R"({"page":"wi-fi"})",
       fmt::format("unknown variant `wi-fi`, expected one of {}", kPages), "page"},
      {"topic_check", R"({"topic":"everything"})",
       "unknown variant `everything`, expected one of `disk`, `slow`, `adware`, `all`", "topic"},
      {"topic_check", R"({"Topic":"disk"})", "missing required key", "topic"},
      // Both are wrong: the first argument read decides.
      {"preview_fix", R"({"recipeId":5})", "invalid type: integer `5`, expected a string",
       "recipeId"},
      {"preview_fix", R"({"recipe_id":"flush_dns","params":{}})", "missing required key",
       "recipeId"},
      {"preview_fix", R"({"recipeId":"flush_dns"})", "missing required key", "params"},
      {"undo_fix", R"({"id":"5"})", R"(invalid type: string "5", expected a signed 64-bit integer)",
       "id"},
      {"undo_fix", R"({"id":1.5})",
       "invalid type: floating point `1.5`, expected a signed 64-bit integer", "id"},
      {"undo_fix", R"({"id":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected a signed 64-bit integer", "id"},
      {"undo_fix", R"({"id":null})", "invalid type: null, expected a signed 64-bit integer", "id"},
      {"apply_fixes", R"({"fixes":{}})", "invalid type: map, expected a sequence", "fixes"},
      {"apply_fixes", R"({"fixes":["clear_proxy"]})",
       R"(item 0: invalid type: string "clear_proxy", expected struct FixRequest)", "fixes"},
      {"apply_fixes", R"({"fixes":[{"finding_id":"a","recipe_id":"clear_proxy"}]})",
       "item 0: missing field `params`", "fixes"},
      {"apply_fixes",
       R"({"fixes":[)" + ok_fix + R"(,{"finding_id":1,"recipe_id":"x","params":{}}]})",
       "item 1: field `finding_id`: invalid type: integer `1`, expected a string", "fixes"},
      {"apply_fixes", R"({"fixes":[{"finding_id":"a","params":{}}]})",
       "item 0: missing field `recipe_id`", "fixes"},
  };
  // Every case must fail with the exact text built from the template "invalid args `<key>` for
  // command `<command>`: <text>".
  for (const auto& c : cases) {
    const auto reply = call(c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command << " " << c.args;
    EXPECT_EQ(text_of(reply),
              fmt::format("invalid args `{}` for command `{}`: {}", c.key, c.command, c.text))
        << c.args;
  }
  // Nothing reached the PC, and no fix was journalled.
  EXPECT_TRUE(pc_->calls().empty()) << call_texts(pc_->calls()).front();
  // History is asked only after the check on PC calls, so any PC calls that history itself might
  // make cannot affect that check.
  EXPECT_EQ(text_of(call("history", "{}")), "[]");
}

// Once arguments have been read, their values go on unchanged: range and meaning are left to the
// command body, and its refusals carry no "invalid args" prefix.
TEST_F(Router, PassesEachArgumentOnAsThePageSentIt) {
  // null is a value for params, handed to planning; members no argument names are ignored.
  EXPECT_EQ(text_of(call("preview_fix", R"({"recipeId":"flush_dns","params":null,"extra":1})")),
            R"({"changes":["action.network.flush_dns"],"reversible":false})");
  // A null params value passes reading here. Planning then refuses it with its own message.
  EXPECT_EQ(text_of(call("preview_fix", R"({"recipeId":"free_disk_space","params":null})")),
            "invalid params: missing param areas");
  // The unrelated site key is ignored, and the page is opened as usual.
  EXPECT_EQ(text_of(call("open_system_page", R"({"page":"wifi","site":"nope"})")), "null");
  // -1 and 9223372036854775807, the largest signed 64-bit value, both pass reading. They reach the
  // journal lookup, which answers not found.
  EXPECT_EQ(text_of(call("undo_fix", R"({"id":-1})")), "journal entry -1 not found");
  EXPECT_EQ(text_of(call("undo_fix", R"({"id":9223372036854775807})")),
            "journal entry 9223372036854775807 not found");
  // Only one PC call is expected here: the page, passed on exactly as sent.
  EXPECT_EQ(call_texts(pc_->calls_of(Op::open_system_page)),
            std::vector<std::string>{"open_system_page wifi"});

  // A fix request's other keys are ignored; finding_id is only echoed.
  const auto applied = call(
      "apply_fixes",
      R"({"fixes":[{"finding_id":"anything","recipe_id":"clear_proxy","params":{},"note":"x"}]})");
  ASSERT_TRUE(applied.ok) << text_of(applied);
  // Outcomes come back in request order, so index 0 is the only fix sent.
  const auto& outcome = applied.value["outcomes"][0];
  EXPECT_EQ(outcome["finding_id"], "anything");
  EXPECT_EQ(outcome["ok"], true);

  // An injected platform failure turns into a failed reply whose text is the error's message.
  pc_->fail_next(Op::restart_computer, PlatformError::needs_admin());
  EXPECT_EQ(text_of(call("restart_computer", "{}")), "needs administrator rights");
}

// Reports keep their field order on the way to the page, and every progress event of a command is
// delivered before its reply.
TEST_F(Router, ReportsReachThePageInFieldOrderAfterTheirEvents) {
  // send returns a call id without waiting. wait_reply blocks until that call's reply arrives.
  const auto topic = host_->send("topic_check", from_text(R"({"topic":"disk"})"));
  const auto topic_reply = host_->wait_reply(topic);
  ASSERT_TRUE(topic_reply.ok) << text_of(topic_reply);
  EXPECT_EQ(
      keys_of(topic_reply.value),
      (std::vector<std::string>{"topic", "findings", "system_drive", "cleanable", "clean_minimum",
                                "startup", "uptime_days", "security", "browsers", "recent_apps",
                                "new_apps", "defender_scan", "fine", "demo"}));
  // demo is true because options_for makes the platform choice with its demo flag set.
  EXPECT_EQ(topic_reply.value["demo"], true);
  EXPECT_EQ(keys_of(topic_reply.value["system_drive"]),
            (std::vector<std::string>{"letter", "total_bytes", "free_bytes", "is_system"}));

  const auto network = host_->send("network_check", base::Json::object());
  const auto network_reply = host_->wait_reply(network);
  ASSERT_TRUE(network_reply.ok) << text_of(network_reply);
  EXPECT_EQ(
      keys_of(network_reply.value),
      (std::vector<std::string>{"steps", "problem", "wifi", "vpn_active", "admin_helper", "demo"}));

  // Every event of a command before its result.
  std::vector<std::string> seen;
  // page() lists deliveries in the order the page received them. Replies are told apart by call
  // id, and events by name.
  for (const auto& d : host_->page()) {
    if (d.kind == PageDelivery::Kind::reply) {
      seen.push_back(d.call_id == topic ? "topic result" : "network result");
    } else if (d.event == "topic-step") {
      EXPECT_EQ(d.value, "disk");
      seen.push_back("topic-step");
    } else if (d.event == "network-step") {
      EXPECT_EQ(keys_of(d.value), (std::vector<std::string>{"step", "state"}));
      seen.push_back("network-step");
    }
  }
  // The topic reply was awaited before network_check was sent, so all of topic's deliveries come
  // first. The network check here sends six step events, then its reply.
  std::vector<std::string> expected{"topic-step", "topic result"};
  expected.insert(expected.end(), 6, "network-step");
  expected.push_back("network result");
  EXPECT_EQ(seen, expected);
}

// history waits for the journal while a fix holds it; the window must go on answering meanwhile.
TEST_F(Router, HistoryWaitsForARunningFixOffTheUiThread) {
  // The gate stops the apply job at restore-point creation, which it reaches while holding the
  // journal.
  auto gate = std::make_shared<test_support::Gate>();
  pc_->gate_next(Op::create_restore_point, gate);
  const auto apply = host_->send(
      "apply_fixes",
      from_text(R"({"fixes":[{"finding_id":"proxy","recipe_id":"clear_proxy","params":{}}]})"));
  gate->wait_entered();  // the apply job holds the journal

  // history is only sent here, not awaited, because it would block until the journal is free.
  const auto history = host_->send("history", base::Json::object());
  // This synchronous call finishing while history is pending shows the window still answers.
  const auto site = host_->invoke("open_website", from_text(R"({"site":"speedtest"})"));
  EXPECT_TRUE(site.ok) << text_of(site);
  // No reply to history may have reached the page yet.
  for (const auto& d : host_->page()) {
    EXPECT_FALSE(d.kind == PageDelivery::Kind::reply && d.call_id == history)
        << "history answered while the fix held the journal";
  }

  // Once the gate is released, apply finishes and frees the journal. history then sees the single
  // applied entry, with its fields in this order.
  gate->release();
  EXPECT_TRUE(host_->wait_reply(apply).ok);
  const auto items = host_->wait_reply(history);
  ASSERT_TRUE(items.ok) << text_of(items);
  ASSERT_EQ(items.value.size(), 1u);
  EXPECT_EQ(items.value[0]["status"], "applied");
  EXPECT_EQ(
      keys_of(items.value[0]),
      (std::vector<std::string>{"id", "created_at", "title_key", "status", "can_undo", "reversible",
                                "freed_bytes", "result_unknown", "left_undone"}));
}

// A fix request may also come as an array of its three values in field order.
TEST_F(Router, ReadsAFixRequestGivenAsAnArray) {
  // Array and object forms can be mixed in one list. The array ["proxy","clear_proxy",{}] maps to
  // finding_id, recipe_id and params.
  const auto applied = call(
      "apply_fixes",
      R"({"fixes":[["proxy","clear_proxy",{}],{"finding_id":"dns","recipe_id":"flush_dns","params":{}}]})");
  ASSERT_TRUE(applied.ok) << text_of(applied);
  const auto& outcomes = applied.value["outcomes"];
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0]["finding_id"], "proxy");
  EXPECT_EQ(outcomes[0]["changed"].dump(), R"(["action.network.clear_proxy"])");
  EXPECT_EQ(outcomes[0]["ok"], true);
  EXPECT_EQ(outcomes[1]["finding_id"], "dns");
  EXPECT_EQ(outcomes[1]["ok"], true);

  // An array must have exactly three elements. A wrong element type is reported under the field
  // name its position maps to.
  struct Case {
    const char* fixes;
    const char* text;
  };
  const Case refused[] = {
      {R"([["a","clear_proxy"]])",
       "item 0: invalid length 2, expected struct FixRequest with 3 elements"},
      {R"([["a","clear_proxy",{},{}]])",
       "item 0: invalid length 4, expected struct FixRequest with 3 elements"},
      {R"([["a",7,{}]])",
       "item 0: field `recipe_id`: invalid type: integer `7`, expected a string"},
  };
  for (const auto& c : refused) {
    // The doubled braces are literal, so for example [["a",7,{}]] becomes {"fixes":[["a",7,{}]]}.
    const auto reply = call("apply_fixes", fmt::format(R"({{"fixes":{}}})", c.fixes));
    EXPECT_FALSE(reply.ok) << c.fixes;
    EXPECT_EQ(text_of(reply),
              fmt::format("invalid args `fixes` for command `apply_fixes`: {}", c.text));
  }
  // Only the two fixes applied at the top of this test are journalled.
  EXPECT_EQ(call("history", "{}").value.size(), 2u);  // the refused calls journalled nothing
}

}  // namespace
}  // namespace tovrin::shell
