#include "change_record.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace tovrin::service {
namespace {

using test::ip;

TEST(ChangeRecord, KeepsChangesAcrossRunsUntilUndone) {
  test::MemoryChangeStore store;
  const Change dns{Change::Kind::dns, "Ethernet", {ip("192.168.1.1"), ip("10.0.0.1")}};
  const Change automatic{Change::Kind::dns, "Wi-Fi", {}};
  const Change adapter{Change::Kind::adapter, "Wi-Fi", {}};
  const Change startup{Change::Kind::startup, "Телеграм \"beta\"", {}};
  {
    ChangeRecord record(store);
    EXPECT_EQ(record.holds(dns), false);
    ASSERT_TRUE(record.add({dns, automatic, adapter, startup}));
  }
  EXPECT_EQ(*store.text,
            "{\"changes\":[{\"kind\":\"dns\",\"name\":\"Ethernet\",\"servers\":[\"192.168.1.1\","
            "\"10.0.0.1\"]},{\"kind\":\"dns\",\"name\":\"Wi-Fi\",\"servers\":[]},{\"kind\":"
            "\"adapter\",\"name\":\"Wi-Fi\"},{\"kind\":\"startup\",\"name\":\"Телеграм "
            "\\\"beta\\\"\"}]}\n");
  // A new run of the service reads what the last one kept.
  ChangeRecord again(store);
  for (const auto& change : {dns, automatic, adapter, startup}) {
    EXPECT_EQ(again.holds(change), true) << change.name;
  }
  // Servers, kind and name must all match.
  EXPECT_EQ(again.holds({Change::Kind::dns, "Ethernet", {ip("192.168.1.1")}}), false);
  EXPECT_EQ(again.holds({Change::Kind::adapter, "Ethernet", {}}), false);
  again.drop({dns, startup});
  EXPECT_EQ(again.holds(dns), false);
  EXPECT_EQ(ChangeRecord(store).holds(startup), false);
  EXPECT_EQ(ChangeRecord(store).holds(adapter), true);
}

TEST(ChangeRecord, EachKindKeepsItsNewest200HoweverOld) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  const Change dns{Change::Kind::dns, "Ethernet", {ip("192.168.1.1")}};
  const Change adapter{Change::Kind::adapter, "Wi-Fi", {}};
  ASSERT_TRUE(record.add({dns, adapter}));
  for (int i = 0; i < 250; ++i) {
    ASSERT_TRUE(record.add({{Change::Kind::startup, "entry " + std::to_string(i), {}}}));
  }
  EXPECT_EQ(record.holds({Change::Kind::startup, "entry 49", {}}), false);
  EXPECT_EQ(record.holds({Change::Kind::startup, "entry 50", {}}), true);
  // A flood of one kind leaves the other kinds' changes, however old.
  ChangeRecord again(store);
  EXPECT_EQ(again.holds({Change::Kind::startup, "entry 249", {}}), true);
  EXPECT_EQ(again.holds(dns), true);
  EXPECT_EQ(again.holds(adapter), true);
  auto read = read_changes(*store.text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 202u);
}

TEST(ChangeRecord, AChangeHeldAlreadyIsNotAddedAgain) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  const Change lan{Change::Kind::adapter, "LAN", {}};
  const Change dns{Change::Kind::dns, "LAN", {ip("10.0.0.1")}};
  ASSERT_TRUE(record.add({lan, lan, dns}));
  EXPECT_EQ(store.saves, 1);
  // Nothing new: nothing is written, and a failing store does not refuse it.
  store.fail_saves = true;
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(record.add({lan, dns}));
  EXPECT_EQ(store.saves, 1);
  store.fail_saves = false;
  // The one entry goes with the newest undo of that setting.
  record.drop({lan});
  EXPECT_EQ(record.holds(lan), false);
  EXPECT_EQ(ChangeRecord(store).holds(lan), false);
  EXPECT_EQ(ChangeRecord(store).holds(dns), true);
}

// The registry takes "vendor" for the value "Vendor": so does the record, when it matches, adds
// and drops startup entries. Adapters are matched exactly, as their operations match them.
TEST(ChangeRecord, StartupNamesMatchAsTheRegistryMatchesThem) {
  test::MemoryChangeStore store;
  ChangeRecord record(store);
  const Change vendor{Change::Kind::startup, "Vendor", {}};
  const Change cyrillic{Change::Kind::startup, "Телеграм", {}};
  ASSERT_TRUE(record.add({vendor, cyrillic}));
  EXPECT_EQ(record.holds({Change::Kind::startup, "vENDOR", {}}), true);
  EXPECT_EQ(record.holds({Change::Kind::startup, "ТЕЛЕГРАМ", {}}), true);
  EXPECT_EQ(record.holds({Change::Kind::adapter, "vendor", {}}), false);
  // A case variant is the entry held already: not added again.
  ASSERT_TRUE(record.add({{Change::Kind::startup, "VENDOR", {}}}));
  EXPECT_EQ(store.saves, 1);
  // Its undo drops it, under whichever spelling.
  record.drop({{Change::Kind::startup, "vendor", {}}});
  EXPECT_EQ(ChangeRecord(store).holds(vendor), false);
  EXPECT_EQ(ChangeRecord(store).holds(cyrillic), true);

  const Change wifi{Change::Kind::adapter, "Wi-Fi", {}};
  ASSERT_TRUE(record.add({wifi}));
  EXPECT_EQ(record.holds({Change::Kind::adapter, "wi-fi", {}}), false);
  record.drop({{Change::Kind::adapter, "WI-FI", {}}});
  EXPECT_EQ(record.holds(wifi), true);
}

TEST(ChangeRecord, AStoreThatFailsOrHoldsNonsense) {
  // A record that cannot be saved refuses the change and keeps what it had.
  test::MemoryChangeStore full;
  ChangeRecord record(full);
  ASSERT_TRUE(record.add({{Change::Kind::adapter, "LAN", {}}}));
  full.fail_saves = true;
  auto refused = record.add({{Change::Kind::adapter, "Wi-Fi", {}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "os error: change record: There is not enough space on the disk. (os error 112)");
  EXPECT_EQ(record.holds({Change::Kind::adapter, "Wi-Fi", {}}), false);
  // An undo that cannot be written down still happened: the entry stays, nothing fails.
  record.drop({{Change::Kind::adapter, "LAN", {}}});

  // A text that does not read as a record vouches for nothing and is replaced.
  for (const char* text : {"", "{", "[]", R"({"changes":[{"kind":"dns","name":"A"}]})",
                           R"({"changes":[{"kind":"dns","name":"A","servers":["1.2.3"]}]})",
                           R"({"changes":[{"kind":"reboot","name":"A"}]})"}) {
    test::MemoryChangeStore broken;
    broken.text = text;
    ChangeRecord unread(broken);
    EXPECT_EQ(unread.holds({Change::Kind::dns, "A", {}}), false) << text;
    ASSERT_TRUE(unread.add({{Change::Kind::adapter, "LAN", {}}})) << text;
    EXPECT_EQ(*broken.text, "{\"changes\":[{\"kind\":\"adapter\",\"name\":\"LAN\"}]}\n");
  }
}

}  // namespace
}  // namespace tovrin::service
