#pragma once

#include "ui/kit/view_guard.h"

#include <functional>

namespace zorvex::ui {

// Whole seconds counted down on the UI thread: `show` gets the seconds left at the start and
// after every step but the last; `time_up` runs once, when none are left. Stopping, or the
// countdown's end of life, drops the steps still to come. It runs once: a started countdown
// is never started again. UI thread only.
class Countdown {
 public:
  static constexpr int STEP_MS = 1000;

  Countdown(int start_seconds, std::function<void(int)> show, std::function<void()> time_up);
  Countdown(const Countdown&) = delete;
  Countdown& operator=(const Countdown&) = delete;

  void start();
  void stop() { running_ = false; }

  int seconds_left() const { return seconds_left_; }
  bool running() const { return running_; }

 private:
  void schedule_step();
  void step();

  int seconds_left_;
  std::function<void(int)> show_;
  std::function<void()> time_up_;
  bool started_ = false;
  bool running_ = false;
  ViewGuard guard_;
};

}  // namespace zorvex::ui
