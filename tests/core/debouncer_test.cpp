/*
 * Checks that a burst of calls ends in one callback and that a timer without its debouncer or
 * owner stays silent. Time passes only through the dispatcher's advance, so no test really waits.
 */
#include "core/debouncer.h"
#include "support/manual_dispatcher.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

class DebouncerTest : public ::testing::Test {
 protected:
  // The dispatcher is set globally, so TearDown has to take it out again for later tests.
  void SetUp() override { ui::set_dispatcher(dispatcher); }
  void TearDown() override { ui::set_dispatcher(nullptr); }

  std::shared_ptr<testing::ManualDispatcher> dispatcher =
      std::make_shared<testing::ManualDispatcher>();
  std::shared_ptr<const void> owner = std::make_shared<int>();
  Debouncer debouncer;
  int calls = 0;
};

TEST_F(DebouncerTest, ABurstGivesOneCallbackWaitAfterTheLastCall) {
  for (int i = 0; i < 5; ++i) {
    debouncer.debounce(owner, [this] { ++calls; });
    dispatcher->advance(50);  // five keystrokes within 250 ms
  }
  EXPECT_TRUE(debouncer.is_pending());
  // The loop already advanced 50 ms after the last call, so this stops 1 ms short of the wait.
  dispatcher->advance(Debouncer::DEFAULT_WAIT_MS - 50 - 1);
  EXPECT_EQ(calls, 0);
  dispatcher->advance(1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(debouncer.is_pending());
  dispatcher->advance(1000);
  EXPECT_EQ(calls, 1);
}

TEST_F(DebouncerTest, CancelledOrOrphanedTimersNeverFire) {
  debouncer.debounce(owner, [this] { ++calls; });
  debouncer.cancel();
  EXPECT_FALSE(debouncer.is_pending());
  dispatcher->advance(1000);

  debouncer.debounce(owner, [this] { ++calls; });
  owner.reset();
  dispatcher->advance(1000);

  auto other_owner = std::make_shared<int>();
  {
    Debouncer short_lived(10);
    short_lived.debounce(other_owner, [this] { ++calls; });
  }
  dispatcher->advance(1000);
  // One count covers all three: cancelled, owner gone, debouncer destroyed.
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zorvex
