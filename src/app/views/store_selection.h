#pragma once

#include "client/game_record.h"
#include "client/library_entry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zorvex {

// Game ids, viewed where they are kept.
using GameIds = std::unordered_set<std::string_view>;

// The `gameId` of every entry of the user's library, viewed in `library`, which must outlive the
// answer: a library of a hundred thousand games is not copied id by id for every store refresh.
GameIds owned_game_ids(const std::vector<LibraryEntry>& library);

// The store's games as positions in `catalogue`, in its order: those not owned whose lower-cased
// name contains the lower-cased search text. The text is not trimmed, so a trailing blank must
// be in the name too; only the name is searched. Positions, not records: the answer for a
// hundred thousand games stays small and is let go without touching a record.
std::vector<std::uint32_t> store_games(const std::vector<GamePtr>& catalogue, const GameIds& owned,
                                       std::string_view search_text);

}  // namespace zorvex
