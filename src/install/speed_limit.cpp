#include "install/speed_limit.h"

#include <algorithm>

namespace zorvex {

void SpeedLimit::set_bytes_per_second(double rate) {
  std::lock_guard lock(mutex_);
  rate_ = rate > 0 ? rate : 0;
  // The new pace counts from now: bytes owed under the old one are forgiven.
  paid_until_ = clock_.monotonic_now();
}

double SpeedLimit::bytes_per_second() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

void SpeedLimit::take(std::size_t bytes, const std::function<bool()>& stop) {
  std::chrono::steady_clock::duration ahead{};
  {
    std::lock_guard lock(mutex_);
    if (rate_ <= 0) return;
    const auto now = clock_.monotonic_now();
    // Time spent idle earns nothing: a transfer that starts later does not burst.
    paid_until_ = std::max(paid_until_, now) +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(bytes) / rate_));
    ahead = paid_until_ - now;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(ahead);
  if (wait >= SMALLEST_WAIT) clock_.sleep_for_unless(wait, stop);
}

}  // namespace zorvex
