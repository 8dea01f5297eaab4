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

std::vector<std::uint32_t> store_games(const Catalogue& catalogue, const GameIds& owned,
                                       std::string_view search_text) {
  const std::vector<GamePtr>& games = catalogue.games();
  // Only a question that needs a record reads it: a hundred thousand records read for nothing
  // are a hundred thousand cache misses before the first row.
  const auto is_owned = [&](std::uint32_t position) {
    return !owned.empty() && owned.contains(games[position]->id_view());
  };
  const std::string search = utf8_lower(search_text);
  if (!search.empty()) {
    std::vector<std::uint32_t> kept = catalogue.lower_names().containing(search);
    std::erase_if(kept, is_owned);
    return kept;
  }
  std::vector<std::uint32_t> kept;
  // Without a search nearly every game stays: one allocation of the right size, not a doubling
  // one that leaves twice the room behind.
  kept.reserve(games.size() - std::min(games.size(), owned.size()));
  for (std::uint32_t position = 0; position < games.size(); ++position)
    if (!is_owned(position)) kept.push_back(position);
  return kept;
}

}  // namespace zorvex
