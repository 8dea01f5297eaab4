/*
 * Reads the stored setting into a bounded wait and adapts that wait to the outcome of each cycle.
 */
#include "social/poll_interval.h"

#include "core/text.h"

#include <algorithm>

namespace zorvex {

std::chrono::seconds PollInterval::from_setting(std::optional<std::string_view> text) {
  if (!text) return DEFAULT_POLL_INTERVAL;
  std::string_view digits = trim(*text);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return DEFAULT_POLL_INTERVAL;
  // "-5" gives the minimum of 30, while a lone "-" has already returned the default.
  if (negative) return MIN_POLL_INTERVAL;
  // Any number of digits: what lies beyond the bound needs no more than its first few.
  long long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > MAX_POLL_INTERVAL.count()) return MAX_POLL_INTERVAL;
  }
  return std::clamp(std::chrono::seconds(value), MIN_POLL_INTERVAL, MAX_POLL_INTERVAL);
}

void PollInterval::succeeded() {
  failures_ = 0;
  // max() stops the last step at the setting: with a base of 45, 48 goes to 45, not 43.
  if (current_ > base_) current_ = std::max(base_, current_ - RECOVERY_STEP);
}

bool PollInterval::failed() {
  ++failures_;
  if (failures_ < FAILURES_BEFORE_BACK_OFF) return false;
  // From 45, the third failure gives 90 and the fourth 120; a fifth changes nothing and returns
  // false.
  const auto grown = std::min(current_ * 2, MAX_POLL_INTERVAL);
  const bool changed = grown != current_;
  current_ = grown;
  return changed;
}

}  // namespace zorvex
