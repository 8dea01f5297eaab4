/*
 * Checks the texts and colours that a game's rating and price turn into, each from a table of
 * small JSON records. The rating table builds its GameRecord straight from the parsed JSON, while
 * the price table takes its records through game_from.
 */
#include "ui/games/game_labels.h"

#include "test_games.h"

#include <gtest/gtest.h>

namespace zorvex::ui {
namespace {

TEST(GameLabels, PegiTextAndColour) {
  struct Case {
    const char* record;
    const char* text;
    const char* colour;
  };
  // The colour depends on the JSON type as well as the value: the string "12" still reads as PEGI
  // 12 but gets the grey of an unlisted rating. A record without the key counts as 12 in both text
  // and colour.
  const Case cases[] = {
      {R"({"pegi": 3})", "PEGI 3", "#00ff88"},     {R"({"pegi": 7})", "PEGI 7", "#3a86ff"},
      {R"({"pegi": 12})", "PEGI 12", "#ffaa00"},   {R"({"pegi": 16})", "PEGI 16", "#ff7700"},
      {R"({"pegi": 18})", "PEGI 18", "#ff3366"},   {R"({"pegi": 0})", "PEGI 0", "#888888"},
      {R"({"pegi": "12"})", "PEGI 12", "#888888"}, {R"({})", "PEGI 12", "#ffaa00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const GameRecord game(nlohmann::ordered_json::parse(c.record));
    EXPECT_EQ(pegi_text(game), c.text);
    EXPECT_EQ(pegi_color(game), c.colour);
  }
  // The catalogue client's records hold the rating as a number.
  EXPECT_EQ(pegi_color(*game_from(R"({"id": "g", "pegi": "16"})")), "#ff7700");
}

TEST(GameLabels, PriceText) {
  struct Case {
    const char* record;
    const char* text;
  };
  const Case cases[] = {
      {R"({"id": "g"})", "DARMOWE"},
      {R"({"id": "g", "price": 0})", "DARMOWE"},
      {R"({"id": "g", "price": 0.0})", "DARMOWE"},
      {R"({"id": "g", "price": 19.5})", "19.50 zł"},
      {R"({"id": "g", "price": 49.99})", "49.99 zł"},
      {R"({"id": "g", "price": "59.9"})", "59.90 zł"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(price_text(*game_from(c.record)), c.text);
  }
}

}  // namespace
}  // namespace zorvex::ui
