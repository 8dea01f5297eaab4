/*
 * Supplies the real clock: wall time from the system, and waits that block the calling thread.
 */
#include "core/clock.h"

#include <algorithm>
#include <thread>

namespace zorvex {
namespace {

class RealClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
  void sleep_for_unless(std::chrono::milliseconds duration,
                        const std::function<bool()>& stop) override {
    // The deadline is fixed once, so time spent in `stop` or in overlong sleeps does not add up.
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!stop()) {
      const auto left = end - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return;
      // A wait of 120 ms sleeps about 50, 50 and 20 ms, asking `stop` before each.
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, STOP_POLL));
    }
  }

 private:
  // How often a stoppable wait asks whether to end early.
  static constexpr std::chrono::milliseconds STOP_POLL{50};
};

}  // namespace

Clock& real_clock() {
  static RealClock clock;
  return clock;
}

}  // namespace zorvex
