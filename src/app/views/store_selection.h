#pragma once

#include "client/library_entry.h"
#include "client/game_record.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

using GameIds = std::set<std::string, std::less<>>;

// The `gameId` of every entry of the user's library.
GameIds owned_game_ids(const std::vector<LibraryEntry>& library);

// The store's games as positions in `catalogue`, in its order: those not owned whose lower-cased
// name contains the lower-cased search text. The text is not trimmed, so a trailing blank must
// be in the name too; only the name is searched. Positions, not records: the answer for a
// hundred thousand games stays small and is let go without touching a record.
std::vector<std::uint32_t> store_games(const std::vector<GamePtr>& catalogue, const GameIds& owned,
                                       std::string_view search_text);

}  // namespace zorvex
