#include "app/views/store_selection.h"

#include "core/text.h"

namespace zorvex {

GameIds owned_game_ids(const std::vector<LibraryEntry>& library) {
  GameIds ids;
  for (const LibraryEntry& entry : library) ids.insert(entry_game_id(entry));
  return ids;
}

std::vector<GamePtr> store_games(const std::vector<GamePtr>& catalogue, const GameIds& owned,
                                 std::string_view search_text) {
  const std::string search = utf8_lower(search_text);
  std::vector<GamePtr> kept;
  for (const GamePtr& game : catalogue) {
    if (!game || owned.contains(game->id_view())) continue;
    if (search.empty() || utf8_lower(game->name()).find(search) != std::string::npos)
      kept.push_back(game);
  }
  return kept;
}

}  // namespace zorvex
