#include "ui/kit/countdown.h"

#include "core/dispatcher.h"

namespace zorvex::ui {

Countdown::Countdown(int start_seconds, std::function<void(int)> show,
                     std::function<void()> time_up)
    : seconds_left_(start_seconds), show_(std::move(show)), time_up_(std::move(time_up)) {}

void Countdown::start() {
  if (started_) return;
  started_ = running_ = true;
  show_(seconds_left_);
  schedule_step();
}

void Countdown::schedule_step() {
  ui::post(guard_.guard(), [this] { step(); }, STEP_MS);
}

void Countdown::step() {
  if (!running_) return;
  if (--seconds_left_ <= 0) {
    running_ = false;
    // It may destroy the owner and this with it: it runs from a local, and nothing of this is
    // touched afterwards.
    const auto time_up = std::move(time_up_);
    time_up();
    return;
  }
  show_(seconds_left_);
  schedule_step();
}

}  // namespace zorvex::ui
