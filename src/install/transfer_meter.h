#pragma once

#include "core/clock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

// What the download dialog shows: a whole percentage (or -1 while the total is unknown) and the
// status line under it.
struct ProgressReport {
  int progress = 0;
  std::string status;
};

// The whole percentage of `total` (above 0) that `downloaded` bytes make, at most 100.
int transfer_percent(std::int64_t downloaded, std::int64_t total);

// "45s", "1m 15s", "1h 2m".
std::string eta_text(double seconds);

// The report for `downloaded` bytes of `total` (0: unknown) when this transfer began at
// `resume_pos` and has run for `elapsed_seconds`.
ProgressReport transfer_report(std::int64_t downloaded, std::int64_t total, std::int64_t resume_pos,
                               double elapsed_seconds);

// Progress of one transfer, asked as each piece arrives. Reports at most once per `interval`;
// the first piece is always reported.
class TransferMeter {
 public:
  TransferMeter(const Clock& clock, std::chrono::milliseconds interval, std::int64_t total,
                std::int64_t resume_pos);

  std::optional<ProgressReport> after_arrival(std::int64_t downloaded);

 private:
  const Clock& clock_;
  std::chrono::milliseconds interval_;
  std::int64_t total_;
  std::int64_t resume_pos_;
  std::chrono::system_clock::time_point started_;
  std::optional<std::chrono::system_clock::time_point> last_report_;
};

}  // namespace zorvex
