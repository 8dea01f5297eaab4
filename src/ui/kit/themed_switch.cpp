/*
 * Paints an on/off switch by hand over QAbstractButton, which keeps the checked state and handles
 * the input. sizeHint and paintEvent use the same track and gap constants, so a change to the
 * layout of one must be made in the other.
 */
#include "ui/kit/themed_switch.h"

#include "ui/kit/style.h"
#include "ui/kit/theme.h"

#include <QPainter>

namespace zorvex::ui {

ThemedSwitch::ThemedSwitch(QWidget* parent, const QString& text, bool on, int font_size)
    : QAbstractButton(parent) {
  load_theme();
  setCheckable(true);
  setChecked(on);
  setText(text);
  setFont(sized_font(font(), font_size, false));
  setCursor(Qt::PointingHandCursor);
  // The fixed vertical policy makes a layout keep to sizeHint's height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ThemedSwitch::sizeHint() const {
  const QFontMetrics metrics(font());
  // A text 50 wide and 16 high gives 36 + 8 + 50 + 2 = 96 by max(18, 16) + 4 = 22.
  return {TRACK_WIDTH + TEXT_GAP + metrics.horizontalAdvance(text()) + 2,
          std::max(TRACK_HEIGHT, metrics.height()) + 4};
}

void ThemedSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int top = (height() - TRACK_HEIGHT) / 2;
  const QRectF track(0, top, TRACK_WIDTH, TRACK_HEIGHT);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme_color(isChecked() ? "accent" : "border"));
  painter.drawRoundedRect(track, TRACK_HEIGHT / 2.0, TRACK_HEIGHT / 2.0);
  // The knob is 18 - 4 = 14 across, which leaves 2 pixels of track around it: its left edge is at
  // 2 when off and at 36 - 14 - 2 = 20 when on.
  const qreal knob = TRACK_HEIGHT - 4;
  const qreal knob_left = isChecked() ? TRACK_WIDTH - knob - 2 : 2;
  painter.setBrush(QColor(Qt::white));
  painter.drawEllipse(QRectF(knob_left, top + 2, knob, knob));
  painter.setPen(theme_color(isEnabled() ? "text" : "text_muted"));
  painter.drawText(QRect(TRACK_WIDTH + TEXT_GAP, 0, width() - TRACK_WIDTH - TEXT_GAP, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace zorvex::ui
