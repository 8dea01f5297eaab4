#include "ui/kit/elided_label.h"

#include "ui/kit/style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace zorvex::ui {

ElidedLabel::ElidedLabel(QWidget* parent, const QString& text) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  set_full_text(text);
}

ElidedLabel::ElidedLabel(QWidget* parent, const QString& text, int font_size, bool bold,
                         std::string_view colour)
    : ElidedLabel(parent, text) {
  setFont(sized_font(font(), font_size, bold));
  set_text_colour(colour);
}

void ElidedLabel::set_full_text(const QString& text) {
  setText(text);
  elide();
}

void ElidedLabel::set_text_colour(std::string_view colour) {
  const QColor wanted = qt_color(colour);
  if (palette().color(QPalette::WindowText) == wanted) return;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, wanted);
  setPalette(colours);
}

void ElidedLabel::shrink_down_to(int points) {
  largest_points_ = font().pointSize();
  smallest_points_ = points;
  elide();
}

void ElidedLabel::fit_type_size(int room) {
  QFont type = font();
  int points = largest_points_;
  type.setPointSize(points);
  while (points > smallest_points_ && QFontMetrics(type).horizontalAdvance(text()) > room)
    type.setPointSize(--points);
  // A new size comes back here through the font change, and then finds the same size.
  if (type.pointSize() != font().pointSize()) setFont(type);
}

// The width the whole text takes at the size asked for, not at the size it was last given: a
// layout that sized the label after its present type would never give the room back.
QSize ElidedLabel::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  if (largest_points_ > 0) {
    QFont type = font();
    type.setPointSize(largest_points_);
    hint.setWidth(hint.width() - fontMetrics().horizontalAdvance(text()) +
                  QFontMetrics(type).horizontalAdvance(text()));
  }
  return hint;
}

QSize ElidedLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right() +
              2 * margin(),
          QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::event(QEvent* event) {
  const bool handled = QLabel::event(event);
  // A new font, style or text changes what fits.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::Polish)
    elide();
  return handled;
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::elide() {
  const QString full = text();
  const int room = contentsRect().width() - 2 * margin();
  if (largest_points_ > 0 && room > 0) fit_type_size(room);
  shown_ = fontMetrics().elidedText(full, Qt::ElideRight, room);
  setToolTip(shown_ == full ? QString() : full);
  update();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  if (shown_ == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                        palette(), isEnabled(), shown_, foregroundRole());
}

}  // namespace zorvex::ui
