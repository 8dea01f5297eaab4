#pragma once

#include "social/notification_rules.h"
#include "storage/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// One friend's new messages of one poll cycle.
struct FriendNotices {
  std::string friend_name;
  std::vector<notification_rules::PendingNotice> notices;
};

// What the notification poller needs of the main window. The poller calls it only on the UI
// thread, through posts that are dropped once the window has gone.
class NotificationHost {
 public:
  virtual ~NotificationHost() = default;

  virtual void show_notification_popup(const std::string& title, const std::string& message,
                                       std::optional<std::int64_t> notif_id,
                                       std::function<void()> on_click) = 0;
  virtual void update_notification_badge() = 0;
  virtual void nav(std::string_view view) = 0;
  virtual void show_store_game_details_by_id(const std::string& game_id) = 0;
  virtual void open_chat_with_friend(const std::string& friend_name) = 0;
  virtual void play_notification_sound() = 0;
  // "💬 Nowe wiadomości": the messages of several friends at once; `mark_all_read` marks every
  // one of them notified.
  virtual void show_grouped_messages(const std::vector<FriendNotices>& friends,
                                     std::function<void()> mark_all_read) = 0;
  // "📬 Stare powiadomienia": unread rows older than a week.
  virtual void show_old_notifications(const std::vector<NotificationRow>& rows) = 0;
};

}  // namespace zorvex
