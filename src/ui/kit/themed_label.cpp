/*
 * Shows plain text in the look of a LabelStyle. Both set_text and set_label_style choose the font
 * families from the current text, so the constructor sets the text before the style.
 */
#include "ui/kit/themed_label.h"

#include "ui/kit/emoji_font.h"
#include "ui/kit/style.h"

#include <fmt/format.h>

namespace zorvex::ui {

ThemedLabel::ThemedLabel(QWidget* parent, const QString& text, LabelStyle style)
    : QLabel(parent) {
  // QLabel's default format would render a text such as "<b>hi</b>" as markup.
  setTextFormat(Qt::PlainText);
  setText(text);
  set_label_style(std::move(style));
}

void ThemedLabel::set_text(const QString& text) {
  setText(text);
  // The current font may still carry the last text's family order and word spacing; font_for_text
  // sets both anew.
  setFont(font_for_text(font(), text));
}

void ThemedLabel::set_label_style(LabelStyle style) {
  style_ = std::move(style);
  StyleSheet sheet(staticMetaObject);
  sheet.set("color", style_.text_color)
      .set("background-color", style_.fill)
      .set_px("border-radius", style_.corner_radius)
      .set("padding", fmt::format("{}px {}px", style_.padding_y, style_.padding_x));
  setStyleSheet(sheet.text());
  setFont(font_for_text(sized_font(font(), style_.font_size, style_.bold), text()));
  setWordWrap(style_.wrap_width > 0);
  // QWIDGETSIZE_MAX means no limit, so a style without wrapping lifts an earlier style's cap.
  setMaximumWidth(style_.wrap_width > 0 ? style_.wrap_width : QWIDGETSIZE_MAX);
  fix_size(*this, style_.width, style_.height);
}

}  // namespace zorvex::ui
