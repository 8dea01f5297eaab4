/*
 * Runs countdowns on a dispatcher whose clock the tests move by hand, so no test waits for real
 * seconds. The fixture installs it before a countdown is made and collects the numbers shown and
 * how often time ran out.
 */
#include "ui/kit/countdown.h"

#include "support/manual_dispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zorvex::ui {
namespace {

using testing::ManualDispatcher;

class CountdownTest : public ::testing::Test {
 protected:
  // Members are initialised before the constructor body, so the dispatcher already exists here.
  CountdownTest() { set_dispatcher(dispatcher); }
  ~CountdownTest() override { set_dispatcher(nullptr); }

  std::unique_ptr<Countdown> make(int seconds) {
    return std::make_unique<Countdown>(
        seconds, [this](int left) { shown.push_back(left); }, [this] { ++time_up; });
  }

  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
  std::vector<int> shown;
  int time_up = 0;
};

TEST_F(CountdownTest, ShowsEverySecondOnItsStepAndEndsOnceWhenNoneAreLeft) {
  auto countdown = make(3);
  dispatcher->advance(5000);
  EXPECT_TRUE(shown.empty()) << "nothing before the start";

  countdown->start();
  countdown->start();  // a second start neither shows again nor doubles the pace
  EXPECT_EQ(shown, (std::vector<int>{3}));
  // One millisecond short of a step must show nothing new; the next one completes it.
  dispatcher->advance(Countdown::STEP_MS - 1);
  EXPECT_EQ(shown, (std::vector<int>{3}));
  dispatcher->advance(1);
  EXPECT_EQ(shown, (std::vector<int>{3, 2}));
  EXPECT_EQ(countdown->seconds_left(), 2);
  dispatcher->advance(Countdown::STEP_MS);
  EXPECT_EQ(shown, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(time_up, 0);
  // The third step ends a countdown from 3: it showed 3 at the start, then 2 and 1, and now calls
  // the end instead of showing 0.
  dispatcher->advance(Countdown::STEP_MS);
  EXPECT_EQ(time_up, 1);
  EXPECT_EQ(shown, (std::vector<int>{3, 2, 1})) << "the end shows no 0";
  EXPECT_FALSE(countdown->running());
  dispatcher->advance(10 * Countdown::STEP_MS);
  EXPECT_EQ(time_up, 1);
  // Nothing may stay queued after the end.
  EXPECT_EQ(dispatcher->pending(), 0u);
}

TEST_F(CountdownTest, AStoppedOrDestroyedCountdownNeverStepsAgain) {
  enum class End { stop, stop_then_start, destroy };
  for (End end : {End::stop, End::stop_then_start, End::destroy}) {
    SCOPED_TRACE(static_cast<int>(end));
    shown.clear();
    time_up = 0;
    auto countdown = make(3);
    countdown->start();
    dispatcher->advance(Countdown::STEP_MS);
    if (end == End::destroy) {
      countdown.reset();
    } else {
      countdown->stop();
      // A stopped countdown cannot be started again, so all three cases expect the same {3, 2}.
      if (end == End::stop_then_start) countdown->start();
      EXPECT_FALSE(countdown->running());
    }
    dispatcher->advance(10 * Countdown::STEP_MS);
    EXPECT_EQ(shown, (std::vector<int>{3, 2}));
    EXPECT_EQ(time_up, 0);
  }
}

TEST_F(CountdownTest, ItsEndMayDestroyTheOwnerThatHoldsIt) {
  std::unique_ptr<Countdown> countdown;
  // The callback destroys the countdown that is calling it, so the countdown must not touch its
  // own members after that call.
  countdown = std::make_unique<Countdown>(1, [](int) {}, [&] { countdown.reset(); });
  countdown->start();
  dispatcher->advance(Countdown::STEP_MS);
  EXPECT_EQ(countdown, nullptr);
}

}  // namespace
}  // namespace zorvex::ui
