#pragma once

#include "client/game_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::ui {

// One played game of the statistics window.
struct StatRecord {
  std::string id;
  std::string name;
  std::string icon;
  std::int64_t minutes = 0;
  double hours = 0;  // minutes / 60 to one decimal
};

struct PlayStats {
  std::vector<StatRecord> records;  // the most played first; ties in library order
  std::int64_t total_minutes = 0;
};

inline constexpr int TOP_GAMES = 5;
inline constexpr int BAR_MAX_WIDTH = 400;
inline constexpr int BAR_MIN_WIDTH = 20;

// The games of the library (ids in library order) with more than 0 minutes that the catalogue
// knows. `playtime` reads a game's stored minutes.
PlayStats build_play_stats(const std::vector<std::string>& library_ids,
                           const std::function<std::int64_t(const std::string&)>& playtime,
                           const CataloguePtr& catalogue);

// The average hours per game, always with one decimal and "h": 90 minutes over one game read
// "1.5h".
std::string average_hours_text(const PlayStats& stats);
// A chart bar's width for `hours` against the largest among the rows.
int bar_width(double hours, double largest_hours);
// The COLORS key of a bar for `hours`.
std::string_view bar_color_key(double hours);

}  // namespace zorvex::ui
