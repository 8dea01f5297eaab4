#pragma once

#include "ui/kit/scroll_column.h"
#include "ui/shell/view_builder.h"

#include <QPointer>

namespace zorvex {

class NotificationsController;

// "🔔 Powiadomienia": one card per unread notification (at most 50, newest first), each with
// its "Przeczytane" button, or "Brak powiadomień".
class NotificationsView : public ui::ViewBuilder {
 public:
  static constexpr int EMPTY_MARGIN = 50;
  static constexpr int CREATED_AT_CHARS = 16;  // the date, a "T" and hours:minutes

  explicit NotificationsView(NotificationsController& notifications)
      : notifications_(notifications) {}

  void build(ui::ViewHost& host) override;

  ui::ScrollColumn* list() const { return list_; }

 private:
  NotificationsController& notifications_;
  QPointer<ui::ScrollColumn> list_;
};

}  // namespace zorvex
