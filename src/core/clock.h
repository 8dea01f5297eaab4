#pragma once

#include <chrono>

namespace zorvex {

// Time as managers see it. Production code uses real_clock(); tests hand in a manual clock so
// that retry waits and probe memories are checked without sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

Clock& real_clock();

}  // namespace zorvex
