/*
 * Raises the toast first and touches the database second, so a failed write costs a console line
 * and the pop-up still shows.
 */
#include "app/notifications/notification_popup.h"

#include "app/notifications/popup_type.h"
#include "core/console.h"
#include "storage/database.h"
#include "ui/shell/view_host.h"

namespace zorvex {

void raise_notification_popup(ui::ViewHost& host, Database& db, const QString& title,
                              const QString& message, std::int64_t notif_id,
                              std::function<void()> on_click) {
  host.show_toast(message, popup_toast_type(title.toStdString()), title, std::move(on_click));
  // An id of 0 or below names no stored row, so the toast is all there is.
  if (notif_id <= 0) return;
  try {
    db.mark_notification_read(notif_id);
  } catch (const DatabaseError& e) {
    console::print("⚠️ Błąd zapisu powiadomienia: {}", e.what());
  }
}

}  // namespace zorvex
