/*
 * Runs a callback on a thread of its own, paced by waits on a condition variable. A stop sets
 * stop_requested_ under mutex_ and then signals wake_; wait() reads the flag to tell a stop from
 * an elapsed period.
 */
#include "core/stoppable_loop.h"

namespace zorvex {

StoppableLoop::~StoppableLoop() { stop(); }

void StoppableLoop::start(std::chrono::milliseconds period, std::function<void()> tick,
                          std::chrono::milliseconds first_delay) {
  // An earlier thread must be joined or detached first: assigning to a joinable std::thread
  // terminates the program.
  stop();
  {
    std::lock_guard lock(mutex_);
    stop_requested_ = false;
  }
  thread_ = std::thread([this, period, first_delay, tick = std::move(tick)] {
    if (!wait(first_delay)) return;
    do {
      tick();
    } while (wait(period));
  });
}

void StoppableLoop::request_stop() {
  {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
  }
  wake_.notify_all();
}

void StoppableLoop::stop() {
  request_stop();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();  // stopped from its own tick: it ends when the tick returns
    else
      thread_.join();
  }
}

bool StoppableLoop::running() const {
  std::lock_guard lock(mutex_);
  return thread_.joinable() && !stop_requested_;
}

bool StoppableLoop::wait(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so a stop gives false and an elapsed duration true; a
  // spurious wake-up goes back to waiting.
  return !wake_.wait_for(lock, duration, [this] { return stop_requested_; });
}

}  // namespace zorvex
