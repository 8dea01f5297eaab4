#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace zorvex {

// The notification poller's wait between two cycles: the user's setting clamped to 30..120
// seconds, doubled from the third failed cycle in a row on (at most 120), and brought back to
// the setting by 5 seconds per successful cycle.
class PollInterval {
 public:
  static constexpr std::chrono::seconds MIN_POLL_INTERVAL{30};
  static constexpr std::chrono::seconds MAX_POLL_INTERVAL{120};
  static constexpr std::chrono::seconds DEFAULT_POLL_INTERVAL{45};
  static constexpr std::chrono::seconds RECOVERY_STEP{5};
  static constexpr int FAILURES_BEFORE_BACK_OFF = 3;

  // The setting `polling_interval` as stored (missing: the default): a whole number, clamped;
  // anything else gives the default.
  static std::chrono::seconds from_setting(std::optional<std::string_view> text);

  explicit PollInterval(std::chrono::seconds base) : base_(base), current_(base) {}

  std::chrono::seconds base() const { return base_; }
  std::chrono::seconds current() const { return current_; }
  int failures() const { return failures_; }

  void succeeded();
  // True when the interval grew.
  bool failed();

 private:
  std::chrono::seconds base_;
  std::chrono::seconds current_;
  int failures_ = 0;
};

}  // namespace zorvex
