/*
 * Joins the installed games the database lists as recently played with their catalogue records,
 * adding each one's total playtime.
 */
#include "ui/games/recent_games.h"

#include "storage/database.h"

namespace zorvex::ui {

std::vector<RecentGame> load_recent_games(const std::filesystem::path& db_path,
                                          const CataloguePtr& catalogue) {
  Database db(db_path);
  std::vector<RecentGame> items;
  for (InstalledGame& row : db.get_recently_played(RECENT_GAMES_LIMIT)) {
    // Without a catalogue no row gets a record, so the result is empty. The limit was applied by
    // the query, so a skipped game is not replaced by an older one.
    GamePtr game = catalogue ? catalogue->find(row.game_id) : nullptr;
    if (!game) continue;
    const std::int64_t playtime = db.get_playtime(row.game_id);
    // The id is copied, the other row strings are moved out.
    items.push_back(RecentGame{.game = game,
                               .id = row.game_id,
                               .name = game->text("name", "Unknown"),
                               .icon = game->text("icon", "🎮"),
                               .color = game->text("color", "#7c4dff"),
                               .last_played = std::move(row.last_played),
                               .install_path = std::move(row.install_path),
                               .version = std::move(row.version),
                               .playtime = playtime});
  }
  return items;
}

}  // namespace zorvex::ui
