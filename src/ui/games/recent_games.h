#pragma once

#include "client/game_record.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorvex::ui {

// One row of the recent-games strip.
struct RecentGame {
  GamePtr game;  // the catalogue's record
  std::string id;
  std::string name;
  std::string icon;
  std::string color;
  std::optional<std::string> last_played;
  std::string install_path;
  std::string version;
  std::int64_t playtime = 0;  // total minutes
};

inline constexpr int RECENT_GAMES_LIMIT = 5;

// The installed games played most recently, the latest first, that the catalogue knows (so
// fewer than five may come back). Blocking, for a worker: it reads the database through a
// connection of its own. Database failures throw DatabaseError.
std::vector<RecentGame> load_recent_games(const std::filesystem::path& db_path,
                                          const CataloguePtr& catalogue);

}  // namespace zorvex::ui
