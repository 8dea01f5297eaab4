#pragma once

#include "social/notification_host.h"

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace zorvex {

// The main window as the notification poller sees it: each call goes to the part of the window
// that does the work, on the UI thread.
class NotificationPollerHost : public NotificationHost {
 public:
  struct Parts {
    QWidget* window;  // the parent and centre of the poller's windows
    std::function<void(const std::string& title, const std::string& message,
                       std::optional<std::int64_t> notif_id, std::function<void()> on_click)>
        show_notification_popup;
    std::function<void()> update_notification_badge;
    std::function<void(std::string_view view)> nav;
    std::function<void(const std::string& game_id)> show_store_game_details_by_id;
    std::function<void(const std::string& friend_name)> open_chat_with_friend;
    std::function<void()> play_notification_sound;  // unset: no sound manager
    std::function<void(std::int64_t notif_id)> mark_notification_read;
  };

  explicit NotificationPollerHost(Parts parts) : parts_(std::move(parts)) {}

  void show_notification_popup(const std::string& title, const std::string& message,
                               std::optional<std::int64_t> notif_id,
                               std::function<void()> on_click) override;
  void update_notification_badge() override { parts_.update_notification_badge(); }
  void nav(std::string_view view) override { parts_.nav(view); }
  void show_store_game_details_by_id(const std::string& game_id) override {
    parts_.show_store_game_details_by_id(game_id);
  }
  void open_chat_with_friend(const std::string& friend_name) override {
    parts_.open_chat_with_friend(friend_name);
  }
  void play_notification_sound() override {
    if (parts_.play_notification_sound) parts_.play_notification_sound();
  }
  void show_grouped_messages(const std::vector<FriendNotices>& friends,
                             std::function<void()> mark_all_read) override;
  void show_old_notifications(const std::vector<NotificationRow>& rows) override;

 private:
  Parts parts_;
};

}  // namespace zorvex
