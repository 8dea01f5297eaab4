/*
 * Checks timing and ownership across threads: how a loop stops, how a group waits, where a shared
 * value is destroyed and when a posted callback is dropped. The first three tests use real threads
 * and synchronise through atomics or a mutex. The last one steps a manual dispatcher, so its
 * delays pass without waiting.
 */
#include "core/background_release.h"
#include "core/dispatcher.h"
#include "core/stoppable_loop.h"
#include "core/task_group.h"
#include "support/manual_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono_literals;

TEST(StoppableLoop, StopEndsALongWaitAtOnce) {
  StoppableLoop loop;
  std::atomic<int> ticks = 0;
  // The one-hour interval keeps a second tick out of the test, so the count must still be 1 after
  // stop().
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
    // The inner spawn may come after wait() has begun, so the group must also count tasks added
    // while it waits.
    group.spawn([&] {
      group.spawn([&] { ++done; });
      ++done;
    });
    group.wait();
    EXPECT_EQ(done, 2);
  }
}

// The value goes on the worker, after the caller's last reference, and only once.
TEST(BackgroundRelease, TheLastReferenceDropsTheValueOnTheWorker) {
  struct Watch {
    std::mutex mutex;
    std::condition_variable gone;
    std::thread::id deleted_on;
    int deletions = 0;
  } watch;
  struct Noted {
    Watch& watch;
    ~Noted() {
      std::lock_guard lock(watch.mutex);
      watch.deleted_on = std::this_thread::get_id();
      ++watch.deletions;
      // Notified with the mutex still held, so the test cannot see the deletion, return and
      // destroy watch while notify_all is running.
      watch.gone.notify_all();
    }
  };
  auto shared = released_in_background(std::make_unique<Noted>(watch));
  auto second = shared;
  shared.reset();
  {
    std::lock_guard lock(watch.mutex);
    EXPECT_EQ(watch.deletions, 0);
  }
  second.reset();
  std::unique_lock lock(watch.mutex);
  ASSERT_TRUE(watch.gone.wait_for(lock, 10s, [&] { return watch.deletions == 1; }));
  EXPECT_NE(watch.deleted_on, std::this_thread::get_id());
}

TEST(Dispatcher, GuardedPostIsDroppedWhenTheOwnerHasGone) {
  auto dispatcher = std::make_shared<testing::ManualDispatcher>();
  ui::set_dispatcher(dispatcher);
  int ran = 0;
  auto owner = std::make_shared<int>(0);
  ui::post(owner, [&] { ++ran; });
  // If this delayed call outlived its owner, ran would end at 11 instead of 1.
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
