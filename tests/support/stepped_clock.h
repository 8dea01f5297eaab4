#pragma once

#include "support/manual_clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zorvex::testing {

// A manual clock for a loop on another thread: each stoppable wait is recorded, moves the clock
// by its length and then holds the loop until the test lets it pass (release) or the loop is
// stopped, so the test sees every wait and decides when the next round begins. Plain sleeps
// (a retry inside one step) are recorded and pass at once.
class SteppedClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return time_.now(); }
  std::chrono::steady_clock::time_point monotonic_now() const override { return time_.monotonic_now(); }
  void sleep_for(std::chrono::milliseconds duration) override { time_.advance(duration); }
  void sleep_for_unless(std::chrono::milliseconds duration, const std::function<bool()>& stop) override {
    std::unique_lock lock(mutex_);
    waits_.push_back(duration);
    time_.advance(duration);
    const std::size_t mine = waits_.size();
    changed_.notify_all();
    // The stop flag belongs to the loop, not to this clock: it is asked again every millisecond.
    while (released_ < mine && !stop()) changed_.wait_for(lock, std::chrono::milliseconds(1));
  }

  void advance(std::chrono::milliseconds duration) { time_.advance(duration); }
  // Lets the oldest wait still held pass.
  void release() {
    std::lock_guard lock(mutex_);
    ++released_;
    changed_.notify_all();
  }
  std::vector<std::chrono::milliseconds> waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  // Blocks until the loop has begun its `count`th wait; false when ten seconds pass first (they
  // only bound a failing test).
  bool wait_for_waits(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waits_.size() >= count; });
  }

 private:
  ManualClock time_;
  mutable std::mutex mutex_;  // the waits
  std::condition_variable changed_;
  std::vector<std::chrono::milliseconds> waits_;
  std::size_t released_ = 0;
};

}  // namespace zorvex::testing
