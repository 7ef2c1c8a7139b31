// The registry, and every refusal of arguments and rollback documents: none reaches the PC.

#include "action_test_support.hpp"

namespace tovrin::actions {
namespace {

using namespace testing;

TEST(ActionRegistry, SevenActionsInOrderFoundByExactId) {
  const ActionRegistry registry;
  struct Expected {
    std::string_view id;
    bool reversible;
  } table[] = {
      {"startup.disable", true},     {"disk.clean", false},
      {"network.flush_dns", false},  {"network.use_public_dns", true},
      {"network.clear_proxy", true}, {"network.enable_adapters", true},
      {"network.renew_ip", false},
  };
  ASSERT_EQ(registry.actions().size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(registry.actions()[i]->id(), table[i].id);
    EXPECT_EQ(registry.actions()[i]->reversible(), table[i].reversible) << table[i].id;
    // What the journal asks of a reversible action's documents is that action's to answer.
    EXPECT_EQ(registry.actions()[i]->as_reversible() != nullptr, table[i].reversible)
        << table[i].id;
    EXPECT_EQ(registry.find_action(table[i].id), registry.actions()[i]);
    // One process-wide object per action, whichever registry refers to it.
    EXPECT_EQ(ActionRegistry().find_action(table[i].id), registry.actions()[i]);
  }
  EXPECT_EQ(registry.find_action("Startup.disable"), nullptr);
  EXPECT_EQ(registry.find_action("network.flush_DNS"), nullptr);
  EXPECT_EQ(registry.find_action(""), nullptr);
}

TEST(NetworkActions, DescribeIgnoresArgumentsAndTouchesNothing) {
  for (std::string_view id : {"network.flush_dns", "network.use_public_dns", "network.clear_proxy",
                              "network.enable_adapters", "network.renew_ip"}) {
    for (std::string_view args : {"null", "{}", R"({"items":[1]})", "[1,2]"}) {
      auto pc = fresh_pc();
      auto keys = action(id).describe(from_text(args), *pc);
      ASSERT_TRUE(keys) << id;
      EXPECT_EQ(*keys, std::vector<std::string>{"action." + std::string(id)});
      EXPECT_TRUE(pc->calls().empty()) << id;
    }
  }
}

// What each reversible action's rollback documents hold, by setting: what undo puts back, what a
// step in force keeps as its fix wanted, and the document narrowed to some of what it holds,
// which undoes just that.
TEST(ReversibleActions, DocumentsTellTheirSettings) {
  struct Case {
    std::string_view action;
    std::string document;
    std::vector<std::string> held;
    SettingSet kept;
    std::vector<std::string> keep;  // narrowed to these
    std::string narrowed;
  } cases[] = {
      {"startup.disable",
       R"({"items":["A","B","C"],"reenable":["A","B","A"]})",
       {"A", "B"},
       {false, {"A", "B", "C"}},
       {"B"},
       R"({"items":["A","B","C"],"reenable":["B"]})"},
      // A document from before "items" does not tell what it was asked for: it may keep any.
      {"startup.disable", R"({"reenable":[]})", {}, {true, {}}, {}, R"({"reenable":[]})"},
      // It keeps the adapters it changed and those it found on the public pair.
      {"network.use_public_dns",
       R"({"adapters":["USB LAN","Wi-Fi"],"previous":[{"adapter":"Wi-Fi","servers":[]},)"
       R"({"adapter":"LAN","servers":["10.0.0.1"]}]})",
       {"Wi-Fi", "LAN"},
       {false, {"USB LAN", "Wi-Fi", "LAN"}},
       {"LAN"},
       R"({"adapters":["USB LAN","Wi-Fi"],"previous":[{"adapter":"LAN","servers":["10.0.0.1"]}]})"},
      {"network.use_public_dns",
       R"({"adapters":[],"previous":[]})",
       {},
       {false, {}},
       {},
       R"({"adapters":[],"previous":[]})"},
      // A document from before "adapters" names only what it changed: an adapter it found on the
      // public pair, where an earlier fix may have left it, is not named, so it may keep any.
      {"network.use_public_dns",
       R"({"previous":[{"adapter":"Wi-Fi","servers":[]},{"adapter":"LAN","servers":["10.0.0.1"]}]})",
       {"Wi-Fi", "LAN"},
       {true, {}},
       {"LAN"},
       R"({"previous":[{"adapter":"LAN","servers":["10.0.0.1"]}]})"},
      {"network.use_public_dns", R"({"previous":[]})", {}, {true, {}}, {}, R"({"previous":[]})"},
      {"network.clear_proxy",
       R"({"was_enabled":true})",
       {"proxy"},
       {true, {}},
       {},
       R"({"was_enabled":false})"},
      {"network.clear_proxy",
       R"({"was_enabled":false})",
       {},
       {true, {}},
       {},
       R"({"was_enabled":false})"},
      {"network.enable_adapters",
       R"({"enabled":["Ethernet","Wi-Fi"]})",
       {"Ethernet", "Wi-Fi"},
       {true, {}},
       {"Wi-Fi"},
       R"({"enabled":["Wi-Fi"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.document);
    const ReversibleAction* a = action(c.action).as_reversible();
    ASSERT_NE(a, nullptr);
    const Json document = from_text(c.document);
    EXPECT_EQ(a->held_settings(document).value(), c.held);
    EXPECT_EQ(a->kept_settings(document).value(), c.kept);
    EXPECT_EQ(a->narrowed(document, c.keep).value().dump(), c.narrowed);
  }
  // A document that cannot be read holds nothing that could be told: it is an error, never an
  // empty list.
  for (std::string_view id :
       {"startup.disable", "network.use_public_dns", "network.enable_adapters"}) {
    EXPECT_FALSE(action(id).as_reversible()->held_settings(from_text("{}"))) << id;
  }
  EXPECT_FALSE(action("startup.disable")
                   .as_reversible()
                   ->kept_settings(from_text(R"({"items":"A","reenable":[]})")));
  EXPECT_FALSE(action("network.use_public_dns")
                   .as_reversible()
                   ->kept_settings(from_text(R"({"adapters":"Wi-Fi","previous":[]})")));
}

enum class Operation { describe, apply, verify, undo };

TEST(ActionArguments, RefusedBeforeAnyPlatformCall) {
  const std::string ids21 = [] {
    std::string out = R"({"items":[)";
    for (int i = 0; i < 21; ++i)
      out += (i ? ",\"HKCU:Run:A" : "\"HKCU:Run:A") + std::to_string(i) + "\"";
    return out + "]}";
  }();
  const std::string areas = "expected one of `user_temp`, `browser_cache`, `crash_dumps`";
  // startup.disable reads its arguments in describe, apply and verify; disk.clean in the first two.
  const std::vector<Operation> kReads3{Operation::describe, Operation::apply, Operation::verify};
  const std::vector<Operation> kReads2{Operation::describe, Operation::apply};
  const std::vector<Operation> kUndo{Operation::undo};

  struct Case {
    std::string_view action;
    std::vector<Operation> operations;
    std::string input;  // arguments, or the rollback document for undo
    std::string display;
  } cases[] = {
      // startup.disable
      {"startup.disable", kReads3, "{}", "invalid params: missing field `items`"},
      {"startup.disable", kReads3, "null", "invalid params: invalid type: null, expected struct P"},
      {"startup.disable", kReads3, R"(["HKCU:Run:Spotify"])",
       "invalid params: invalid type: sequence, expected struct P"},
      {"startup.disable", kReads3, R"({"items":"HKCU:Run:Spotify"})",
       "invalid params: invalid type: string \"HKCU:Run:Spotify\", expected a sequence"},
      {"startup.disable", kReads3, R"({"items":["HKCU:Run:Spotify",7]})",
       "invalid params: invalid type: integer `7`, expected a string"},
      {"startup.disable", kReads3, R"({"items":[]})",
       "invalid params: items must contain 1..=20 ids"},
      {"startup.disable", kReads3, ids21, "invalid params: items must contain 1..=20 ids"},
      // disk.clean
      {"disk.clean", kReads2, R"({"areas":[]})", "invalid params: areas must not be empty"},
      {"disk.clean", kReads2,
       R"({"areas":["user_temp","user_temp","crash_dumps","browser_cache"]})",
       "invalid params: areas must not be empty"},
      {"disk.clean", kReads2, R"({"areas":["downloads"]})",
       "invalid params: unknown variant `downloads`, " + areas},
      {"disk.clean", kReads2, R"({"areas":[2]})",
       "invalid params: invalid type: integer `2`, expected enum CleanArea"},
      {"disk.clean", kReads2, R"({"area":["user_temp"]})", "invalid params: missing field `areas`"},
      // Rollback readers.
      {"startup.disable", kUndo, "{}", "invalid params: invalid type: null, expected a sequence"},
      {"startup.disable", kUndo, "[]", "invalid params: invalid type: null, expected a sequence"},
      {"startup.disable", kUndo, R"({"reenable":["HKCU:Run:Spotify",1]})",
       "invalid params: invalid type: integer `1`, expected a string"},
      {"network.enable_adapters", kUndo, R"({"enabled":[1]})",
       "invalid params: invalid type: integer `1`, expected a string"},
      {"network.enable_adapters", kUndo, R"({"enabled":"Ethernet"})",
       "invalid params: invalid type: string \"Ethernet\", expected a sequence"},
      {"network.enable_adapters", kUndo, "{}",
       "invalid params: invalid type: null, expected a sequence"},
      {"network.use_public_dns", kUndo, "{}",
       "invalid params: invalid type: null, expected a sequence"},
      {"network.use_public_dns", kUndo,
       R"({"previous":[{"adapter":"Wi-Fi","servers":[],"metric":1}]})",
       "invalid params: unknown field `metric`, expected `adapter` or `servers`"},
      {"network.use_public_dns", kUndo,
       R"({"previous":[{"adapter":"Wi-Fi","servers":["dns.example"]}]})",
       "invalid params: invalid IPv4 address syntax"},
      {"network.use_public_dns", kUndo, R"({"previous":[{"adapter":"Wi-Fi"}]})",
       "invalid params: missing field `servers`"},
      {"network.use_public_dns", kUndo, R"({"previous":[{"adapter":7,"servers":[]}]})",
       "invalid params: invalid type: integer `7`, expected a string"},
      // The irreversible actions.
      {"disk.clean", kUndo, R"({"freed_bytes":5})", "this change can't be undone"},
      {"network.flush_dns", kUndo, "{}", "this change can't be undone"},
      {"network.renew_ip", kUndo, "{}", "this change can't be undone"},
  };

  for (const auto& c : cases) {
    for (auto operation : c.operations) {
      auto pc = fresh_pc();
      const Action& a = action(c.action);
      const base::Json input = from_text(c.input);
      std::optional<ActionError> error;
      switch (operation) {
        case Operation::describe:
          if (auto r = a.describe(input, *pc); !r) error = r.error();
          break;
        case Operation::apply:
          if (auto r = a.apply(input, *pc); !r) error = r.error();
          break;
        case Operation::verify:
          if (auto r = a.verify(input, *pc); !r) error = r.error();
          break;
        case Operation::undo:
          if (auto r = a.undo(input, *pc); !r) error = r.error();
          break;
      }
      const auto where = std::string(c.action) + " #" +
                         std::to_string(static_cast<int>(operation)) + " " + c.input;
      ASSERT_TRUE(error) << where;
      EXPECT_EQ(error->display(), c.display) << where;
      EXPECT_TRUE(pc->calls().empty()) << where;
    }
  }
}

}  // namespace
}  // namespace tovrin::actions
