/*
 * Turns stored playtimes into sorted records and a total, and derives the average text, bar widths
 * and bar colours shown from them. Games without playtime or a catalogue entry are skipped before
 * the total, so they do not affect the average.
 */
#include "ui/games/play_stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zorvex::ui {
namespace {

double one_decimal(double value) { return std::round(value * 10.0) / 10.0; }

}  // namespace

PlayStats build_play_stats(const std::vector<std::string>& library_ids,
                           const std::function<std::int64_t(const std::string&)>& playtime,
                           const CataloguePtr& catalogue) {
  PlayStats stats;
  for (const std::string& id : library_ids) {
    const std::int64_t minutes = playtime(id);
    if (minutes <= 0) continue;
    const GamePtr game = catalogue ? catalogue->find(id) : nullptr;
    if (!game) continue;
    stats.records.push_back({id, game->text("name", "Unknown"), game->text("icon", "🎮"), minutes,
                             one_decimal(static_cast<double>(minutes) / 60.0)});
    stats.total_minutes += minutes;
  }
  // The stable sort is what keeps games with equal minutes in library order.
  std::stable_sort(stats.records.begin(), stats.records.end(),
                   [](const StatRecord& a, const StatRecord& b) { return a.minutes > b.minutes; });
  return stats;
}

std::string average_hours_text(const PlayStats& stats) {
  if (stats.records.empty()) return "0.0h";
  // Computed from the minutes, not from the records' rounded hours, so rounding happens once.
  const double average = static_cast<double>(stats.total_minutes) /
                         static_cast<double>(stats.records.size()) / 60.0;
  return fmt::format("{:.1f}h", one_decimal(average));
}

int bar_width(double hours, double largest_hours) {
  const double scale = largest_hours > 0 ? largest_hours : 1.0;
  // With 20 hours as the largest, 5 hours give 100 pixels, while half an hour would give 10 and is
  // raised to 20.
  return std::max(BAR_MIN_WIDTH, static_cast<int>(hours / scale * BAR_MAX_WIDTH));
}

std::string_view bar_color_key(double hours) {
  // Tested from the highest down with inclusive limits: 20 hours is "accent", 19.9 is "warning".
  if (hours >= 50) return "success";
  if (hours >= 20) return "accent";
  if (hours >= 10) return "warning";
  return "text_muted";
}

}  // namespace zorvex::ui
