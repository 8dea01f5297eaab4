/*
 * Turns a ButtonStyle into a push button's style sheet, font and size. The base constructor sets
 * the text before set_button_style runs, because the emoji font and the minimum width are both
 * worked out from it. After a change of text, setting the style again works them out anew.
 */
#include "ui/kit/themed_button.h"

#include "ui/kit/emoji_font.h"
#include "ui/kit/style.h"

#include <algorithm>

namespace zorvex::ui {

ThemedButton::ThemedButton(QWidget* parent, const QString& text, ButtonStyle style)
    : QPushButton(text, parent) {
  setCursor(Qt::PointingHandCursor);
  set_button_style(std::move(style));
}

void ThemedButton::set_button_style(ButtonStyle style) {
  style_ = std::move(style);
  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", style_.fill)
      .set("color", style_.text_color)
      .set_px("border-radius", style_.corner_radius)
      .set_border(style_.border_width, style_.border_color)
      .set_px("padding", PADDING)
      .rule(":hover")
      .set("background-color", style_.hover)
      // A button that waits ("Logowanie...", "Anulowanie...") looks unavailable.
      .rule(":disabled")
      .set("background-color", COLORS["border"])
      .set("color", COLORS["text_secondary"]);
  setStyleSheet(sheet.text());
  // The font comes before the width, which is measured with its metrics: with min_width 40, a
  // border of 1 and a text 50 wide, the button gets max(40, 50 + 2 * (4 + 1)) = 60.
  setFont(font_for_text(sized_font(font(), style_.font_size, style_.bold), text()));
  // Qt's size hint for a style-sheet button can fall short of an emoji's width.
  if (style_.min_width > 0)
    setMinimumWidth(std::max(style_.min_width, fontMetrics().horizontalAdvance(text()) +
                                                   2 * (PADDING + style_.border_width)));
  // A fixed width replaces the minimum set above, so this goes last.
  fix_size(*this, style_.width, style_.height);
}

}  // namespace zorvex::ui
