/*
 * Checks when the colour emoji font is put ahead of the text font, and what that does to spaces,
 * to labels whose text changes and to the painted pixels. Font choice is tested through
 * font_for_text alone, then through labels and buttons.
 */
#include "ui/kit/emoji_font.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zorvex::ui {
namespace {

// Pixels whose channels differ: on black, a glyph drawn in white has none, only greys.
int colour_pixels(QWidget& widget) {
  QWidget window;
  window.setStyleSheet("background-color: #000000;");
  auto* row = new QHBoxLayout(&window);
  widget.setParent(&window);
  row->addWidget(&widget);
  // The window is grabbed instead of the widget, so that a transparent widget is seen on black.
  window.show();
  QApplication::processEvents();
  const QImage image = window.grab().toImage();
  // The widget belongs to the caller, so it must leave the window before the window's destructor
  // deletes its children.
  widget.setParent(nullptr);
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const int high = std::max({pixel.red(), pixel.green(), pixel.blue()});
      const int low = std::min({pixel.red(), pixel.green(), pixel.blue()});
      // A spread up to 30 still counts as grey: (200, 190, 180) is skipped, (255, 200, 0) is
      // counted.
      if (high - low > 30) ++count;
    }
  return count;
}

TEST(EmojiFont, TheColourFontComesFirstOnlyWhereATextAsksForAColourEmoji) {
  struct Case {
    QString text;
    bool colour_first;
  };
  // The request is the invisible variation selector after a symbol. A separate digit in the same
  // text overrides it.
  const std::vector<Case> cases = {
      {"⚙️ USTAWIENIA", true},
      {"⌨️ Ctrl+H - pomoc", true},
      {"1️⃣ Start", true},        // the digit is the keycap's own
      {"🏪 SKLEP", false},        // no request: the text family lacks it anyway
      {"⚙ USTAWIENIA", false},    // the symbol without the request keeps its text form
      {"⚙️ 3 gry", false},        // the colour font would draw the figure
      {"⚙️ #1", false},
      {"", false},
  };
  const QFont base = QApplication::font();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QStringList families = font_for_text(base, c.text).families();
    EXPECT_EQ(families.value(0) == COLOUR_EMOJI_FAMILY, c.colour_first) << families.join(", ").toStdString();
    // The colour font stays in the list exactly once even when it is not first, so it remains
    // available as a fallback.
    EXPECT_EQ(families.count(COLOUR_EMOJI_FAMILY), 1);
  }
}

TEST(EmojiFont, SpacesBesideAColourEmojiKeepTheTextFamilysWidth) {
  const QFont base = QApplication::font();
  const QString text = "⚙️ Ostatnio grane";
  const QFontMetricsF colour_first(font_for_text(base, text));
  // The two strings differ by one space, so the difference in width is the width of that space.
  const qreal space = colour_first.horizontalAdvance(text) - colour_first.horizontalAdvance("⚙️ Ostatniograne");
  EXPECT_NEAR(space, QFontMetricsF(base).horizontalAdvance(QChar(' ')), 1.0);
  // Adapting an already adapted font to plain text must also take the spacing correction away.
  EXPECT_EQ(font_for_text(font_for_text(base, text), "Sklep").wordSpacing(), 0);
}

TEST(EmojiFont, ALabelGivenAnotherTextGetsItsFamiliesBack) {
  ThemedLabel title(nullptr, "⚙️ USTAWIENIA", {.font_size = 36, .bold = true});
  EXPECT_EQ(title.font().families().value(0), COLOUR_EMOJI_FAMILY);
  title.set_text("🏪 Sklep");
  // Only the families go back to the application's; size and weight from the label's style stay.
  EXPECT_EQ(title.font().families(), QApplication::font().families());
  EXPECT_EQ(title.font().pointSize(), 36);
  EXPECT_TRUE(title.font().bold());
}

TEST(EmojiFont, SymbolsAskedForInColourAreDrawnInColour) {
  for (const QString& text : {QString("⚙️"), QString("⌨️")}) {
    SCOPED_TRACE(text.toStdString());
    ThemedLabel label(nullptr, text, {.font_size = 30, .text_color = "white"});
    EXPECT_GT(colour_pixels(label), 20);
    ThemedButton button(nullptr, text + " USTAWIENIA",
                        {.fill = "transparent", .text_color = "white", .height = 45, .bold = true});
    EXPECT_GT(colour_pixels(button), 5);
    // Both symbols take one UTF-16 unit, so left(1) keeps the symbol and drops the selector.
    label.set_text(text.left(1));  // no request: the black-and-white form
    EXPECT_EQ(colour_pixels(label), 0);
  }
}

}  // namespace
}  // namespace zorvex::ui
