#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace zorvex {

class Database;

namespace ui {
class ViewHost;
}  // namespace ui

// The toast of a notification: its type chosen from the title, the click handed on; the stored
// notification (a `notif_id` above 0) is marked read at once. The badge is the caller's to
// refresh, once for however many pop-ups it raises.
void raise_notification_popup(ui::ViewHost& host, Database& db, const QString& title,
                              const QString& message, std::int64_t notif_id,
                              std::function<void()> on_click);

}  // namespace zorvex
