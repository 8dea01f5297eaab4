/*
 * Draws a rounded patch of colour and lets QLabel write its text over it; the fill can change
 * later without rebuilding the label.
 */
#include "ui/games/badge_label.h"

#include "ui/kit/style.h"

#include <QPainter>

namespace zorvex::ui {

BadgeLabel::BadgeLabel(QWidget* parent, const QString& text, BadgeStyle style)
    : QLabel(parent), style_(std::move(style)) {
  // Markup characters in the text show as they are instead of being read as rich text.
  setTextFormat(Qt::PlainText);
  setText(text);
  setFont(sized_font(font(), style_.font_size, style_.bold));
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, style_.text_color);
  setPalette(colours);
  setContentsMargins(style_.padding_x, style_.padding_y, style_.padding_x, style_.padding_y);
  setAlignment(Qt::AlignCenter);
}

void BadgeLabel::set_fill(QColor fill) {
  if (style_.fill == fill) return;
  style_.fill = fill;
  update();
}

void BadgeLabel::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before QLabel opens its own, as a widget takes one active
    // painter at a time.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style_.fill);
    painter.drawRoundedRect(rect(), style_.corner_radius, style_.corner_radius);
  }
  QLabel::paintEvent(event);
}

}  // namespace zorvex::ui
