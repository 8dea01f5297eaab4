/*
 * Pins down what the theme offers the interface: the palette's keys, their order and some of their
 * colours, the line printed on loading, the application's style and palette, and fonts that cover
 * the glyphs in use. The appearance test reads the state of the running QApplication and sets
 * nothing itself, so the dark appearance must have been applied before it runs. The font test
 * needs each family in FONT_FAMILIES installed on the machine.
 */
#include "support/console_capture.h"
#include "ui/kit/dark_appearance.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QRawFont>
#include <QStyle>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace zorvex::ui {
namespace {

TEST(Theme, PaletteKeepsItsThirtyFiveKeysInOrder) {
  std::vector<std::string_view> keys;
  for (const ColorEntry& entry : COLORS) keys.push_back(entry.key);
  EXPECT_THAT(keys,
              ::testing::ElementsAre(
                  "bg", "bg_secondary", "bg_gradient_start", "bg_gradient_end", "card",
                  "card_hover", "sidebar", "accent", "accent_hover", "accent2", "accent2_hover",
                  "accent3", "accent3_hover", "success", "success_hover", "warning",
                  "warning_hover", "danger", "danger_hover", "info", "info_hover", "text",
                  "text_dark", "text_secondary", "text_muted", "text_neon", "border",
                  "border_light", "border_neon", "highlight", "highlight_hover", "buffer_low",
                  "buffer_medium", "buffer_good", "buffer_optimal"));
  EXPECT_EQ(COLORS["bg"], "#0e1117");
  EXPECT_EQ(COLORS["accent"], "#1a9fff");
  EXPECT_EQ(COLORS["success_hover"], "#3fb950");
  EXPECT_EQ(COLORS["text_dark"], "#0d1117");
  EXPECT_EQ(COLORS["highlight_hover"], "#2d3748");
  EXPECT_EQ(COLORS["buffer_optimal"], "#1a9fff");
  EXPECT_EQ(EMOJI["🌌"], "#7c3aed");
  EXPECT_EQ(EMOJI["⚠️"], "#d2991d");
  // Emoji colours live in a table of their own and must not turn up among the palette's keys.
  EXPECT_FALSE(COLORS.contains("🌌"));
}

TEST(Theme, LoadingPrintsItsLineOnce) {
  testing::ConsoleCapture console;
  load_theme();
  // The second call has to stay silent, since the matcher below accepts exactly one line.
  load_theme();
  EXPECT_THAT(console.lines(), ::testing::ElementsAre("✅ ZorvexLauncher package loaded"));
}

TEST(Theme, DarkAppearanceUsesThePaletteAndTheEmojiFonts) {
  EXPECT_EQ(QApplication::style()->name(), "fusion");
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(palette.color(QPalette::Window), theme_color("bg"));
  EXPECT_EQ(palette.color(QPalette::WindowText), theme_color("text"));
  EXPECT_EQ(palette.color(QPalette::Highlight), theme_color("accent"));
  EXPECT_EQ(QApplication::font().families(), FONT_FAMILIES);
}

// Emoji and symbols that the interface shows, among them some that only one font carries.
TEST(Theme, FontsCarryEveryGlyphTheInterfaceShows) {
  const std::vector<char32_t> glyphs = {U'🡻', U'🟢', U'🟡', U'🥺', U'🧹', U'🌌', U'👨', U'🚀',
                                        U'🎮', U'✅', U'❌', U'⚠', U'ℹ', U'✕', U'✦', U'⋮',
                                        U'●', U'⏳', U'🔄', U'📊', U'⌨', U'═'};
  std::vector<QRawFont> fonts;
  for (const QString& family : FONT_FAMILIES) {
    QFont font;
    font.setFamily(family);
    const QRawFont raw = QRawFont::fromFont(font);
    // Qt substitutes another font for a family it cannot find, so the name of the resolved font is
    // compared before its glyphs count for anything.
    ASSERT_EQ(raw.familyName(), family) << "font not installed";
    fonts.push_back(raw);
  }
  for (const char32_t glyph : glyphs) {
    const bool carried = std::any_of(fonts.begin(), fonts.end(), [glyph](const QRawFont& font) {
      // The full code point is passed, because emoji such as U+1F680 lie above U+FFFF and do not
      // fit a single QChar.
      return font.supportsCharacter(static_cast<uint>(glyph));
    });
    EXPECT_TRUE(carried) << "U+" << std::hex << static_cast<uint32_t>(glyph);
  }
}

}  // namespace
}  // namespace zorvex::ui
