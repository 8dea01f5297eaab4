/*
 * Keeps a label placed over a button that has no layout for it, so the position is computed by
 * hand. The badge filters its parent's events, because a child isn't told when its parent is
 * resized. `show_count` and each parent resize both end in `place`.
 */
#include "app/layout/notification_badge.h"

#include <QEvent>

namespace zorvex {

NotificationBadge::NotificationBadge(QWidget* button)
    : ui::ThemedLabel(button, QString(),
                      {.font_size = 10,
                       .bold = true,
                       .text_color = "white",
                       .fill = std::string(ui::COLORS["danger"]),
                       .corner_radius = SIZE / 2,
                       .width = SIZE,
                       .height = SIZE}) {
  setAlignment(Qt::AlignCenter);
  button->installEventFilter(this);
  place();
  hide();
}

void NotificationBadge::show_count(long long count) {
  if (count <= 0) {
    hide();
    return;
  }
  setText(count > MAX_SHOWN_COUNT ? QStringLiteral("99+") : QString::number(count));
  // The anchor stays at this value from the first positive count on, even while the badge is
  // hidden again.
  anchor_ = SHOWN_ANCHOR;
  place();
  show();
  raise();
}

bool NotificationBadge::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) place();
  return ui::ThemedLabel::eventFilter(watched, event);
}

// On a button of 280 x 45 with the shown anchor, the right edge is 280 * 0.95 = 266, which puts
// the 20 px badge at x = 246 and y = (45 - 20) / 2 = 12.
void NotificationBadge::place() {
  const QWidget* button = parentWidget();
  const int right = static_cast<int>(button->width() * anchor_);
  move(right - width(), (button->height() - height()) / 2);
}

}  // namespace zorvex
