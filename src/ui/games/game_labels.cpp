/*
 * Turns a game's price and age rating into the texts and badge colour shown for it, with fixed
 * fallbacks for absent values.
 */
#include "ui/games/game_labels.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace zorvex::ui {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 5> PEGI_COLORS = {{
    {3, "#00ff88"},
    {7, "#3a86ff"},
    {12, "#ffaa00"},
    {16, "#ff7700"},
    {18, "#ff3366"},
}};
constexpr int DEFAULT_PEGI = 12;

}  // namespace

bool is_free(const GameRecord& game) { return game.price() == 0; }

std::string price_text(const GameRecord& game) {
  return is_free(game) ? std::string(FREE_PRICE_TEXT) : fmt::format("{:.2f} zł", game.price());
}

std::string pegi_text(const GameRecord& game) {
  return "PEGI " + game.text("pegi", std::to_string(DEFAULT_PEGI));
}

std::string_view pegi_color(const GameRecord& game) {
  const auto field = game.field("pegi");
  double rating = DEFAULT_PEGI;
  // A missing or null rating counts as 12. A value that is not a number becomes -1, which matches
  // no entry and so gets the default colour, as an unlisted 17 does.
  if (field && !field->is_null()) rating = field->is_number() ? field->get<double>() : -1;
  for (const auto& [value, colour] : PEGI_COLORS)
    if (rating == value) return colour;
  return DEFAULT_PEGI_COLOR;
}

}  // namespace zorvex::ui
