#pragma once

#include "ui/kit/themed_label.h"

namespace zorvex {

// The unread count on the notifications button: a small red disc anchored by its right edge at
// a share of the button's width and centred vertically. It starts hidden.
class NotificationBadge : public ui::ThemedLabel {
  Q_OBJECT

 public:
  static constexpr int SIZE = 20;
  static constexpr double INITIAL_ANCHOR = 0.92;
  static constexpr double SHOWN_ANCHOR = 0.95;
  static constexpr int MAX_SHOWN_COUNT = 99;

  explicit NotificationBadge(QWidget* button);

  // Above 0 shows the count ("99+" from 100 on); 0 hides the badge.
  void show_count(long long count);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  double anchor_ = INITIAL_ANCHOR;
};

}  // namespace zorvex
