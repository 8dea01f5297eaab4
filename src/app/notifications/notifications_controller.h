#pragma once

#include "storage/database.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zorvex {

namespace ui {
class ViewHost;
}  // namespace ui

class NotificationBadge;

// The window's side of the local notifications: the unread badge, the pop-up that the update
// check and the notification poller raise, and marking a notification read. A database that
// fails here costs a console line, never the window: the badge keeps what it showed.
class NotificationsController {
 public:
  struct Options {
    Database& db;
    ui::ViewHost& host;  // shows the toasts
    // The badge of the main interface now shown; null while there is none.
    std::function<NotificationBadge*()> badge;
  };

  explicit NotificationsController(Options options) : options_(std::move(options)) {}

  // Shows the unread count on the badge, or hides it at 0.
  void update_notification_badge();
  // A toast whose type comes from the title's words; the notification, when one is named, is
  // marked read as the toast opens.
  void show_notification_popup(const QString& title, const QString& message,
                               std::optional<std::int64_t> notif_id = std::nullopt,
                               std::function<void()> on_click = {});
  // The same toast and marking, the badge left as it is: for a caller that raises several
  // pop-ups and refreshes the badge once after them. True when the notification was marked.
  bool raise_notification_popup(const QString& title, const QString& message,
                                std::optional<std::int64_t> notif_id,
                                std::function<void()> on_click);
  // Marks the row read and removes its card; a row that could not be marked keeps its card.
  void mark_notif_read(std::int64_t notif_id, QWidget* card);

  // The unread notifications, newest first (at most 50); nothing when they cannot be read.
  std::optional<std::vector<NotificationRow>> unread();

 private:
  bool mark_read(std::int64_t notif_id);

  Options options_;
};

}  // namespace zorvex
