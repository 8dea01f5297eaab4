#pragma once

#include "client/game_record.h"

#include <string>
#include <string_view>

// How a game's price and age rating read on cards and in the store's detail window.
namespace zorvex::ui {

inline constexpr std::string_view FREE_PRICE_TEXT = "DARMOWE";
inline constexpr std::string_view DEFAULT_PEGI_COLOR = "#888888";

bool is_free(const GameRecord& game);

// "DARMOWE" for a free game, else the price with two decimals and " zł", e.g. "49.99 zł".
std::string price_text(const GameRecord& game);

// "PEGI " and the rating as the record holds it (12 when it has none).
std::string pegi_text(const GameRecord& game);

// The badge colour of a rating of 3, 7, 12, 16 or 18 held as a number; any other value, also a
// rating written as text, is grey.
std::string_view pegi_color(const GameRecord& game);

}  // namespace zorvex::ui
