#pragma once

#include "core/clock.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>

namespace zorvex {

// One download speed limit shared by every running transfer: each takes its bytes from it as
// they arrive and waits while the transfers together are ahead of the limit, so three jobs
// together stay under it. A change holds from the next bytes on, for transfers already running
// too. (libcurl's own receive limit is per transfer and cannot be changed once it runs.)
class SpeedLimit {
 public:
  explicit SpeedLimit(Clock& clock) : clock_(clock) {}

  // Bytes per second; 0 turns the limit off.
  void set_bytes_per_second(double rate);
  double bytes_per_second() const;

  // Counts `bytes` that arrived and waits while the transfers are ahead of the limit; the wait
  // ends early once `stop` answers true.
  void take(std::size_t bytes, const std::function<bool()>& stop);

  // Waits shorter than this are left to add up: sleeping in millisecond steps for every small
  // piece would keep the transfers well below the limit.
  static constexpr std::chrono::milliseconds SMALLEST_WAIT{10};

 private:
  Clock& clock_;
  mutable std::mutex mutex_;
  double rate_ = 0;
  // When the bytes taken so far may all have arrived at the limit's pace.
  std::chrono::steady_clock::time_point paid_until_{};
};

// The limit as the settings store it: MB/s (of 1 MiB, as the download dialog counts them).
inline constexpr double BYTES_PER_MB = 1048576.0;

}  // namespace zorvex
