#include "ui/games/card_palette.h"

#include <gtest/gtest.h>

namespace zorvex::ui {
namespace {

// Raw records, not normalised: the card also meets records without a colour or a name.
GameRecord raw(std::string_view json) { return GameRecord(nlohmann::ordered_json::parse(json)); }

TEST(CardPalette, BaseAndLightColours) {
  struct Case {
    const char* record;
    GradientColors expected;
  };
  const Case cases[] = {
      {R"({"name": "abc"})", {"#900150", "#c90170"}},
      {R"({"name": "abc", "color": ""})", {"#900150", "#c90170"}},
      {R"({"color": "#336699"})", {"#336699", "#478ed6"}},
      {R"({"color": "00FF80"})", {"#00ff80", "#00ffb3"}},
      {R"({"color": "#00ff80"})", {"#00ff80", "#00ffb3"}},
      {R"({"color": "#fff"})", {"#7c4dff", "#ad6bff"}},
      {R"({"color": "zz0000"})", {"#7c4dff", "#ad6bff"}},
      {R"({"color": "#-1ff00"})", {"#7c4dff", "#ad6bff"}},
      {R"({})", {"#7c4dff", "#ad6bff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(generate_gradient(raw(c.record)), c.expected);
  }
}

TEST(CardPalette, PairIsKeptPerIdForTheLifeOfTheProcess) {
  const GradientColors first =
      CardPalette::gradient_colors(raw(R"({"id": "pal-1", "color": "#336699"})"));
  EXPECT_EQ(CardPalette::gradient_colors(raw(R"({"id": "pal-1", "color": "#00ff80"})")), first);
  // Records without an id share the empty key: the first one built decides for all.
  const GradientColors unnamed = CardPalette::gradient_colors(raw(R"({"color": "#123456"})"));
  EXPECT_EQ(CardPalette::gradient_colors(raw(R"({"color": "#abcdef"})")), unnamed);
  EXPECT_NE(CardPalette::gradient_colors(raw(R"({"id": 7, "color": "#00ff80"})")), first);
}

}  // namespace
}  // namespace zorvex::ui
