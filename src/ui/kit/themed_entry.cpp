/*
 * Turns an EntryStyle into a line edit's style sheet, font, echo mode and size. The constructor
 * and later restyling share set_entry_style, which replaces the stored style as a whole.
 */
#include "ui/kit/themed_entry.h"

#include "ui/kit/style.h"

#include <fmt/format.h>

namespace zorvex::ui {

ThemedEntry::ThemedEntry(QWidget* parent, const QString& placeholder, EntryStyle style)
    : QLineEdit(parent) {
  setPlaceholderText(placeholder);
  // What the entry asks for is its only visible text, so screen readers say that.
  setAccessibleName(placeholder);
  set_entry_style(std::move(style));
}

void ThemedEntry::set_entry_style(EntryStyle style) {
  style_ = std::move(style);
  StyleSheet sheet(staticMetaObject);
  // The mask is given to Qt as a code point number, so int{} makes fmt write u'●' as 9679.
  sheet.set("background-color", style_.fill)
      .set("color", style_.text_color)
      .set_border(style_.border_width, style_.border_color)
      .set_px("border-radius", style_.corner_radius)
      .set("padding", "0px 8px")
      .set("lineedit-password-character", fmt::format("{}", int{MASK_CHARACTER}));
  setStyleSheet(sheet.text());
  setFont(sized_font(font(), style_.font_size, false));
  // Masking affects only the display: text() still returns what was typed.
  setEchoMode(style_.masked ? QLineEdit::Password : QLineEdit::Normal);
  fix_size(*this, style_.width, style_.height);
}

}  // namespace zorvex::ui
