/*
 * Tests run_probes against a scripted PC that logs every platform call and can fail or hold chosen
 * operations. Each test picks a list of probe areas, runs them, and checks which parts of
 * ProbeResults were filled, which operations were called and in what order, and when the progress
 * callback fired. Areas run at the same time, so checks on the callback either sort what it
 * recorded or use gates and a latch to force one finishing order.
 */
#include "tovrin/core/probe_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "tovrin/testing/simulated_pc.hpp"
#include "tovrin/testing/test_env.hpp"

namespace tovrin::core {
namespace {

using test_support::Gate;
using test_support::Op;
using test_support::ScriptedPc;

// Records the areas in the order the callback saw them.
struct Recorder {
  // Guards seen, since areas run concurrently and their reports may arrive from more than one
  // thread.
  std::mutex mutex;
  std::vector<ProbeArea> seen;
  // The callback captures this, so the Recorder must outlive the run_probes call it is passed to.
  ProbeProgress callback() {
    return [this](ProbeArea area) {
      std::lock_guard guard(mutex);
      seen.push_back(area);
    };
  }
};

// Listed in sorted enum order, because the first test compares this list with a sorted copy of
// what the callback recorded.
const std::vector<ProbeArea> kAllAreas{ProbeArea::disk,    ProbeArea::startup,
                                       ProbeArea::updates, ProbeArea::security,
                                       ProbeArea::uptime,  ProbeArea::browsers};

TEST(ProbeRunner, AllAreasFillEveryPartAndReportEachAreaOnce) {
  auto pc = ScriptedPc::sample();
  Recorder recorder;
  ProbeResults results = run_probes(*pc, kAllAreas, recorder.callback());

  EXPECT_EQ(results.drives, *pc->drives());
  EXPECT_EQ(results.physical_disks, *pc->physical_disks());
  ASSERT_TRUE(results.cleanable);
  // The disk area measures three clean areas, and the results keep the order user_temp,
  // browser_cache, crash_dumps.
  ASSERT_EQ(results.cleanable->size(), 3u);
  EXPECT_EQ((*results.cleanable)[0].first, CleanArea::user_temp);
  EXPECT_EQ((*results.cleanable)[1].first, CleanArea::browser_cache);
  EXPECT_EQ((*results.cleanable)[2].first, CleanArea::crash_dumps);
  EXPECT_EQ((*results.cleanable)[0].second, *pc->area_size(CleanArea::user_temp));
  EXPECT_EQ(results.startup, *pc->startup_entries());
  EXPECT_EQ(results.helper_available, pc->helper_available());
  EXPECT_EQ(results.updates, *pc->update_status());
  EXPECT_EQ(results.security, *pc->security_status());
  EXPECT_EQ(results.installed_apps, *pc->installed_apps());
  EXPECT_EQ(results.uptime_secs, *pc->uptime_secs());
  EXPECT_EQ(results.browsers, *pc->browser_profiles());

  // Finishing order changes from run to run, so the recorded areas are sorted first; equality with
  // kAllAreas then also proves each area was reported exactly once.
  std::vector<ProbeArea> sorted = recorder.seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, kAllAreas);
}

TEST(ProbeRunner, EachAreaCallsItsOperationsInOrder) {
  struct Case {
    ProbeArea area;
    std::vector<Op> ops;
  } cases[] = {
      {ProbeArea::disk,
       {Op::drives, Op::physical_disks, Op::area_size, Op::area_size, Op::area_size}},
      {ProbeArea::startup, {Op::startup_entries, Op::helper_available}},
      {ProbeArea::updates, {Op::update_status}},
      {ProbeArea::security, {Op::security_status, Op::installed_apps}},
      {ProbeArea::uptime, {Op::uptime_secs}},
      {ProbeArea::browsers, {Op::browser_profiles}},
  };
  for (const auto& c : cases) {
    // A fresh PC for each case keeps the call log limited to the one area under test.
    auto pc = ScriptedPc::sample();
    // A null progress callback is accepted.
    run_probes(*pc, {c.area}, nullptr);
    std::vector<Op> ops;
    for (const auto& call : pc->calls()) ops.push_back(call.op);
    EXPECT_EQ(ops, c.ops) << base::enum_name(c.area);
    if (c.area == ProbeArea::disk) {
      // Each area_size call gets the clean area's wire name as its argument, one call per area in
      // the fixed order.
      auto sizes = pc->calls_of(Op::area_size);
      EXPECT_EQ(sizes[0].args, "user_temp");
      EXPECT_EQ(sizes[1].args, "browser_cache");
      EXPECT_EQ(sizes[2].args, "crash_dumps");
    }
  }
}

// Each block starts from a fresh PC. fail_next fails only the next call of an operation, fail_when
// only calls with a matching argument, and fail_always every call.
TEST(ProbeRunner, FailedOperationsLeaveOnlyTheirPartAbsent) {
  const auto os = PlatformError::os("boom");
  {
    auto pc = ScriptedPc::sample();
    pc->fail_next(Op::drives, os);
    auto r = run_probes(*pc, {ProbeArea::disk}, nullptr);
    // A failed drives call leaves drives absent, but the physical disks and all three area sizes
    // are still read.
    EXPECT_FALSE(r.drives);
    EXPECT_TRUE(r.physical_disks);
    ASSERT_TRUE(r.cleanable);
    EXPECT_EQ(r.cleanable->size(), 3u);
  }
  {
    auto pc = ScriptedPc::sample();
    pc->fail_when(Op::area_size, "browser_cache", PlatformError::not_supported());
    auto r = run_probes(*pc, {ProbeArea::disk}, nullptr);
    ASSERT_TRUE(r.cleanable);
    // Only the failing measurement drops out. The remaining two keep their order, and all three
    // measurements were still attempted.
    ASSERT_EQ(r.cleanable->size(), 2u);
    EXPECT_EQ((*r.cleanable)[0].first, CleanArea::user_temp);
    EXPECT_EQ((*r.cleanable)[1].first, CleanArea::crash_dumps);
    EXPECT_EQ(pc->calls_of(Op::area_size).size(), 3u);
  }
  {
    auto pc = ScriptedPc::sample();
    pc->fail_always(Op::area_size, PlatformError::not_supported());
    auto r = run_probes(*pc, {ProbeArea::disk}, nullptr);
    ASSERT_TRUE(r.cleanable);
    // When every measurement fails, cleanable is present but empty. That still shows the disk area
    // ran, unlike an absent cleanable.
    EXPECT_TRUE(r.cleanable->empty());
  }
  {
    auto pc = ScriptedPc::sample();
    pc->fail_next(Op::startup_entries, os);
    auto r = run_probes(*pc, {ProbeArea::startup}, nullptr);
    EXPECT_FALSE(r.startup);
    // helper_available is still read after startup_entries fails, so the two parts fail
    // independently.
    EXPECT_TRUE(r.helper_available);
  }
  {
    auto pc = ScriptedPc::sample();
    pc->fail_next(Op::security_status, os);
    auto r = run_probes(*pc, {ProbeArea::security}, nullptr);
    EXPECT_FALSE(r.security);
    // installed_apps is read even though security_status failed.
    EXPECT_TRUE(r.installed_apps);
  }
  {
    auto pc = ScriptedPc::sample();
    for (auto op : {Op::update_status, Op::uptime_secs, Op::browser_profiles})
      pc->fail_next(op, PlatformError::not_supported());
    auto r = run_probes(*pc, {ProbeArea::updates, ProbeArea::uptime, ProbeArea::browsers}, nullptr);
    EXPECT_FALSE(r.updates);
    EXPECT_FALSE(r.uptime_secs);
    EXPECT_FALSE(r.browsers);
  }
}

// helper_available is plain false, not unknown, when the startup area is not requested. Parts of
// areas that were not requested stay absent.
TEST(ProbeRunner, WithoutTheStartupAreaHelperIsFalseAndNothingElseIsRead) {
  auto pc = ScriptedPc::sample();
  auto r = run_probes(*pc, {ProbeArea::uptime}, nullptr);
  EXPECT_FALSE(r.helper_available);
  EXPECT_FALSE(r.startup);
  EXPECT_FALSE(r.drives);
  EXPECT_FALSE(r.cleanable);
  EXPECT_TRUE(r.uptime_secs);
}

// An empty list makes no platform call, sends no report, leaves every part absent and leaves
// helper_available false.
TEST(ProbeRunner, EmptyListStartsNothing) {
  auto pc = ScriptedPc::sample();
  Recorder recorder;
  auto r = run_probes(*pc, {}, recorder.callback());
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_TRUE(pc->calls().empty());
  EXPECT_FALSE(r.drives || r.physical_disks || r.cleanable || r.startup || r.updates ||
               r.security || r.installed_apps || r.uptime_secs || r.browsers);
  EXPECT_FALSE(r.helper_available);
}

// Areas are not deduplicated. The second run's result is the one that remains, and it matches the
// PC's value.
TEST(ProbeRunner, DuplicateAreaRunsTwiceAndIsReportedTwice) {
  auto pc = ScriptedPc::sample();
  Recorder recorder;
  auto r = run_probes(*pc, {ProbeArea::uptime, ProbeArea::uptime}, recorder.callback());
  EXPECT_EQ(recorder.seen, (std::vector<ProbeArea>{ProbeArea::uptime, ProbeArea::uptime}));
  EXPECT_EQ(pc->calls_of(Op::uptime_secs).size(), 2u);
  EXPECT_EQ(r.uptime_secs, *pc->uptime_secs());
}

TEST(ProbeRunner, AllAreasRunAtOnce) {
  // Both areas are held inside their first operation at the same time: neither waited for the
  // other to start.
  auto pc = ScriptedPc::sample();
  auto updates = std::make_shared<Gate>();
  auto security = std::make_shared<Gate>();
  pc->gate_next(Op::update_status, updates);
  pc->gate_next(Op::security_status, security);
  std::thread runner([&] { run_probes(*pc, {ProbeArea::updates, ProbeArea::security}, nullptr); });
  // Both waits return only if both first operations are entered before either is released. A
  // runner that did one area after the other would block forever here.
  updates->wait_entered();
  security->wait_entered();
  updates->release();
  security->release();
  runner.join();
}

TEST(ProbeRunner, CallbackComesInFinishingOrder) {
  // A slow security area and a fast uptime area: uptime is reported first even though security
  // is listed first. The security area is held until uptime has been reported.
  auto pc = ScriptedPc::sample();
  auto security = std::make_shared<Gate>();
  pc->gate_next(Op::security_status, security);

  test_support::Latch uptime_reported(1);
  std::mutex mutex;
  std::vector<ProbeArea> seen;
  // Runs on the runner's threads, so seen is locked. The latch counts down after recording, so
  // uptime is already in seen when the main thread wakes.
  ProbeProgress progress = [&](ProbeArea area) {
    {
      std::lock_guard guard(mutex);
      seen.push_back(area);
    }
    if (area == ProbeArea::uptime) uptime_reported.count_down();
  };

  // Written by the runner thread and read only after join.
  ProbeResults results;
  std::thread runner(
      [&] { results = run_probes(*pc, {ProbeArea::security, ProbeArea::uptime}, progress); });
  security->wait_entered();
  // Security is released only after uptime was reported, so security can only be reported second.
  uptime_reported.wait();
  security->release();
  runner.join();

  EXPECT_EQ(seen, (std::vector<ProbeArea>{ProbeArea::uptime, ProbeArea::security}));
  EXPECT_TRUE(results.security);
  EXPECT_TRUE(results.uptime_secs);
}

}  // namespace
}  // namespace tovrin::core
