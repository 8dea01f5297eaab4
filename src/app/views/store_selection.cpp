#include "app/views/store_selection.h"

#include "core/text.h"

#include <algorithm>

namespace zorvex {

GameIds owned_game_ids(const std::vector<LibraryEntry>& library) {
  GameIds ids;
  ids.reserve(library.size());
  for (const LibraryEntry& entry : library) ids.insert(entry.game_id);
  return ids;
}

std::vector<std::uint32_t> store_games(const std::vector<GamePtr>& catalogue, const GameIds& owned,
                                       std::string_view search_text) {
  const std::string search = utf8_lower(search_text);
  std::vector<std::uint32_t> kept;
  // Without a search nearly every game stays: one allocation of the right size, not a doubling
  // one that leaves twice the room behind.
  if (search.empty()) kept.reserve(catalogue.size() - std::min(catalogue.size(), owned.size()));
  for (std::size_t position = 0; position < catalogue.size(); ++position) {
    const GamePtr& game = catalogue[position];
    // Only a question that needs a record reads it: a hundred thousand records read for nothing
    // are a hundred thousand cache misses before the first row.
    if (!game || (!owned.empty() && owned.contains(game->id_view()))) continue;
    if (search.empty() || utf8_lower(game->name()).find(search) != std::string::npos)
      kept.push_back(static_cast<std::uint32_t>(position));
  }
  return kept;
}

}  // namespace zorvex
