#pragma once

#include "core/clock.h"

#include <mutex>
#include <vector>

namespace zorvex::testing {

// A clock that moves only when told to; sleeping records the wait and moves the clock by it.
// Its monotonic time moves with every advance and sleep; set_wall_time() moves only the wall
// clock, as a user setting the system time would.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::now())
      : now_(start) {}

  std::chrono::system_clock::time_point now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  std::chrono::steady_clock::time_point monotonic_now() const override {
    std::lock_guard lock(mutex_);
    return monotonic_start_ + elapsed_;
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    now_ += duration;
    elapsed_ += duration;
  }
  void advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    now_ += duration;
    elapsed_ += duration;
  }
  void set_wall_time(std::chrono::system_clock::time_point time) {
    std::lock_guard lock(mutex_);
    now_ = time;
  }
  std::vector<std::chrono::milliseconds> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  const std::chrono::steady_clock::time_point monotonic_start_ = std::chrono::steady_clock::now();
  std::chrono::system_clock::time_point now_;
  std::chrono::steady_clock::duration elapsed_{};
  std::vector<std::chrono::milliseconds> sleeps_;
};

}  // namespace zorvex::testing
