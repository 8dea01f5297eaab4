#include "core/dispatcher.h"
#include "core/stoppable_loop.h"
#include "core/task_group.h"
#include "support/manual_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zorvex {
namespace {

using namespace std::chrono_literals;

TEST(StoppableLoop, StopEndsALongWaitAtOnce) {
  StoppableLoop loop;
  std::atomic<int> ticks = 0;
  loop.start(1h, [&] { ++ticks; }, 0ms);
  while (ticks == 0) std::this_thread::yield();
  const auto before = std::chrono::steady_clock::now();
  loop.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(loop.running());
}

TEST(TaskGroup, WaitsForTasksStartedByTasks) {
  std::atomic<int> done = 0;
  {
    TaskGroup group;
    group.spawn([&] {
      group.spawn([&] { ++done; });
      ++done;
    });
    group.wait();
    EXPECT_EQ(done, 2);
  }
}

TEST(Dispatcher, GuardedPostIsDroppedWhenTheOwnerHasGone) {
  auto dispatcher = std::make_shared<testing::ManualDispatcher>();
  ui::set_dispatcher(dispatcher);
  int ran = 0;
  auto owner = std::make_shared<int>(0);
  ui::post(owner, [&] { ++ran; });
  ui::post(owner, [&] { ran += 10; }, 300);
  dispatcher->run_due();
  EXPECT_EQ(ran, 1);
  owner.reset();
  dispatcher->advance(300);
  EXPECT_EQ(ran, 1);
  ui::set_dispatcher(nullptr);
  ui::post([&] { ++ran; });  // no dispatcher: dropped
  EXPECT_EQ(dispatcher->pending(), 0u);
}

}  // namespace
}  // namespace zorvex
