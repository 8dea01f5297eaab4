#pragma once

#include <chrono>
#include <functional>

namespace zorvex {

// Time as managers see it. Production code uses real_clock(); tests hand in a manual clock so
// that retry waits and probe memories are checked without sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Time that only moves forward, for ages and deadlines: a wall clock set back cannot make
  // old data look fresh.
  virtual std::chrono::steady_clock::time_point monotonic_now() const {
    return std::chrono::steady_clock::now();
  }
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // As sleep_for, but ends early once `stop` answers true, so a long wait never holds up a cancel
  // or the end of the program. A clock that does not override it waits in one piece.
  virtual void sleep_for_unless(std::chrono::milliseconds duration,
                                const std::function<bool()>& stop) {
    if (!stop()) sleep_for(duration);
  }
};

Clock& real_clock();

}  // namespace zorvex
