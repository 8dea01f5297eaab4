/*
 * Turns byte counts and elapsed time into the percentage and status line of a download.
 * TransferMeter holds the start time and resume position, drops calls that come too soon after the
 * last report and passes the rest to transfer_report, which keeps no state.
 */
#include "install/transfer_meter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zorvex {
namespace {

constexpr double MIB = 1048576.0;

}  // namespace

int transfer_percent(std::int64_t downloaded, std::int64_t total) {
  // Multiplied before dividing, as integer division first would give 0 until the end. The cap
  // covers a transfer that brings more than the announced total.
  return static_cast<int>(std::min<std::int64_t>(100, downloaded * 100 / total));
}

std::string eta_text(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::max(0.0, seconds));
  if (whole < 60) return fmt::format("{}s", whole);
  if (whole < 3600) return fmt::format("{}m {}s", whole / 60, whole % 60);
  // Seconds are dropped from an hour up: 3725 gives 1 h and 125 s left over, shown as "1h 2m".
  return fmt::format("{}h {}m", whole / 3600, whole % 3600 / 60);
}

ProgressReport transfer_report(std::int64_t downloaded, std::int64_t total, std::int64_t resume_pos,
                               double elapsed_seconds) {
  if (total <= 0) return {-1, fmt::format("Pobrano {:.0f} MB", downloaded / MIB)};

  const int progress = transfer_percent(downloaded, total);
  double speed = 0;
  if (elapsed_seconds > 0)
    speed = std::round((downloaded - resume_pos) / MIB / elapsed_seconds * 10) / 10;
  std::string eta = "???";
  if (speed > 0)
    eta = eta_text((total - downloaded) / (speed * MIB));
  else
    speed = 0;
  return {progress, fmt::format("{}% • {:.1f} MB/s • ETA: {}", progress, speed, eta)};
}

TransferMeter::TransferMeter(const Clock& clock, std::chrono::milliseconds interval,
                             std::int64_t total, std::int64_t resume_pos)
    : clock_(clock),
      interval_(interval),
      total_(total),
      resume_pos_(resume_pos),
      started_(clock.now()) {}

std::optional<ProgressReport> TransferMeter::after_arrival(std::int64_t downloaded) {
  const auto now = clock_.now();
  // last_report_ is empty until the first piece, which therefore passes. A dropped call does not
  // move it, so the interval runs from the last report made.
  if (last_report_ && now - *last_report_ < interval_) return std::nullopt;
  last_report_ = now;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  return transfer_report(downloaded, total_, resume_pos_, elapsed);
}

}  // namespace zorvex
