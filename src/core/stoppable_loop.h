#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zorvex {

// A background loop that runs `tick` once per period on its own thread. It waits on a condition
// variable, so stop() ends it at once instead of after the current sleep; the destructor stops it.
class StoppableLoop {
 public:
  StoppableLoop() = default;
  StoppableLoop(const StoppableLoop&) = delete;
  StoppableLoop& operator=(const StoppableLoop&) = delete;
  ~StoppableLoop();

  // The first tick comes after `first_delay`, later ones `period` after the previous tick ended.
  // A tick may call wait() to pause inside a step and returns early when the loop stops.
  void start(std::chrono::milliseconds period, std::function<void()> tick,
             std::chrono::milliseconds first_delay);
  void start(std::chrono::milliseconds period, std::function<void()> tick) {
    start(period, std::move(tick), period);
  }
  void stop();
  // As stop(), without waiting for the thread: its tick finishes on its own, and the destructor
  // (or a later stop) joins it.
  void request_stop();

  bool running() const;
  // Waits up to `duration`; false when the loop was stopped meanwhile.
  bool wait(std::chrono::milliseconds duration);

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_requested_ = false;
  std::thread thread_;
};

}  // namespace zorvex
