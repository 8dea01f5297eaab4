/*
 * Ties the window's toasts and badge to the unread rows of the local database. The pop-up methods
 * and mark_notif_read share mark_read, whose result decides whether a new count or the removal of
 * a card follows. DatabaseError is caught around each database call, so callers get false or
 * nothing instead of an exception.
 */
#include "app/notifications/notifications_controller.h"

#include "app/layout/notification_badge.h"
#include "app/notifications/popup_type.h"
#include "core/console.h"
#include "ui/shell/view_host.h"

#include <QWidget>

#include <string>

namespace zorvex {

void NotificationsController::update_notification_badge() {
  // Asked for anew on each call, as the badge changes with the interface; without one the database
  // is not read.
  NotificationBadge* badge = options_.badge ? options_.badge() : nullptr;
  if (badge == nullptr) return;
  try {
    badge->show_count(options_.db.get_notification_count());
  } catch (const DatabaseError& e) {
    console::print("⚠️ Błąd odczytu powiadomień: {}", e.what());
  }
}

void NotificationsController::show_notification_popup(const QString& title,
                                                       const QString& message,
                                                       std::optional<std::int64_t> notif_id,
                                                       std::function<void()> on_click) {
  // Without an id, or when marking failed, no row has changed here and the count is left alone.
  if (raise_notification_popup(title, message, notif_id, std::move(on_click)))
    update_notification_badge();
}

bool NotificationsController::raise_notification_popup(const QString& title,
                                                       const QString& message,
                                                       std::optional<std::int64_t> notif_id,
                                                       std::function<void()> on_click) {
  const std::string type(popup_toast_type(title.toStdString()));
  options_.host.show_toast(message, type, title, std::move(on_click));
  return notif_id && mark_read(*notif_id);
}

void NotificationsController::mark_notif_read(std::int64_t notif_id, QWidget* card) {
  if (!mark_read(notif_id)) return;
  if (card != nullptr) {
    card->hide();
    // The click may come from a button inside the card, so deletion waits for the event loop.
    card->deleteLater();
  }
  update_notification_badge();
}

std::optional<std::vector<NotificationRow>> NotificationsController::unread() {
  try {
    return options_.db.get_unread_notifications();
  } catch (const DatabaseError& e) {
    console::print("⚠️ Błąd odczytu powiadomień: {}", e.what());
    // Differs from an empty list, which means that nothing is unread.
    return std::nullopt;
  }
}

bool NotificationsController::mark_read(std::int64_t notif_id) {
  try {
    options_.db.mark_notification_read(notif_id);
    return true;
  } catch (const DatabaseError& e) {
    console::print("⚠️ Nie można oznaczyć powiadomienia jako przeczytane: {}", e.what());
    return false;
  }
}

}  // namespace zorvex
