/*
 * Paints a rounded rectangle in one colour and repaints when that colour changes.
 */
#include "ui/games/rounded_panel.h"

#include <QPainter>

namespace zorvex::ui {

RoundedPanel::RoundedPanel(QWidget* parent, QColor fill, int corner_radius)
    : QWidget(parent), fill_(fill), corner_radius_(corner_radius) {}

void RoundedPanel::set_fill(QColor fill) {
  // Setting the same colour again costs no repaint.
  if (fill_ == fill) return;
  fill_ = fill;
  update();
}

void RoundedPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Without this the default pen would draw an outline around the fill.
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_);
  painter.drawRoundedRect(rect(), corner_radius_, corner_radius_);
}

}  // namespace zorvex::ui
