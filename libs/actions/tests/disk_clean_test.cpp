// disk.clean against the simulated PC.

#include <thread>

#include "action_test_support.hpp"
#include "tovrin/actions/fix_planning.hpp"

namespace tovrin::actions {
namespace {

using namespace testing;
using core::CleanArea;
using core::PlatformError;

// Bound once when the test binary loads. action() keeps its registry in a function-local static,
// so this reference stays valid for every test, and an unknown id aborts the run.
const Action& disk = action("disk.clean");

TEST(DiskClean, ApplyCleansEachAreaInOrderAndSumsTheBytes) {
  auto pc = fresh_pc();
  // The area sizes are read before cleaning, so temp plus dumps is the total apply should report.
  const auto temp = pc->area_size(CleanArea::user_temp)->bytes;
  const auto dumps = pc->area_size(CleanArea::crash_dumps)->bytes;
  ASSERT_GT(temp, 0u);
  // The area_size reads above are platform calls; clearing the log keeps them out of the checks
  // below.
  pc->clear_calls();

  // user_temp is listed twice and "bytes" is an extra field. describe still succeeds and gives one
  // key per listed area, duplicates included.
  const base::Json args =
      from_text(R"({"areas":["user_temp","crash_dumps","user_temp"],"bytes":1})");
  EXPECT_EQ(*disk.describe(args, *pc),
            (std::vector<std::string>{"action.disk_clean.area.user_temp",
                                      "action.disk_clean.area.crash_dumps",
                                      "action.disk_clean.area.user_temp"}));
  EXPECT_TRUE(pc->calls().empty());

  auto document = disk.apply(args, *pc);
  ASSERT_TRUE(document) << document.error().display();
  // The second pass over user_temp finds it empty.
  EXPECT_EQ(*document, base::Json({{"freed_bytes", temp + dumps}}));
  EXPECT_EQ(pc->calls_of(Op::clean_area), (std::vector<Call>{{Op::clean_area, "user_temp"},
                                                             {Op::clean_area, "crash_dumps"},
                                                             {Op::clean_area, "user_temp"}}));
  EXPECT_EQ(pc->area_size(CleanArea::user_temp)->bytes, 0u);

  // What the journal hands back still counts.
  EXPECT_EQ(
      sum_freed_bytes(std::vector<JournalStep>{{"disk.clean", through_text(*document), false}}),
      temp + dumps);

  // verify makes platform calls, so the log is cleared again first. undo is refused with
  // Irreversible before any call reaches the PC.
  pc->clear_calls();
  EXPECT_TRUE(*disk.verify(args, *pc));
  auto undone = disk.undo(through_text(*document), *pc);
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error().kind(), ActionError::Kind::Irreversible);
  EXPECT_TRUE(pc->calls().empty());
}

TEST(DiskClean, AFailingAreaStopsTheCall) {
  auto pc = fresh_pc();
  // The first area's call waits at the gate; the failure queued meanwhile meets the second.
  auto gate = std::make_shared<test_support::Gate>();
  // The next clean_area call blocks inside the simulated PC until the gate is released.
  pc->gate_next(Op::clean_area, gate);
  ActionResult<base::Json> result;
  std::thread worker([&] {
    result = disk.apply(from_text(R"({"areas":["user_temp","browser_cache","crash_dumps"]})"), *pc);
  });
  // Waiting until user_temp's call is inside the gate means the queued failure hits browser_cache.
  // crash_dumps is therefore never called.
  gate->wait_entered();
  pc->fail_next(Op::clean_area, PlatformError::not_supported());
  gate->release();
  worker.join();

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "not supported on this platform");
  EXPECT_EQ(pc->calls_of(Op::clean_area),
            (std::vector<Call>{{Op::clean_area, "user_temp"}, {Op::clean_area, "browser_cache"}}));
  EXPECT_EQ(pc->area_size(CleanArea::user_temp)->bytes, 0u);  // what was cleaned stays cleaned
  EXPECT_GT(pc->area_size(CleanArea::crash_dumps)->bytes, 0u);
}

}  // namespace
}  // namespace tovrin::actions
