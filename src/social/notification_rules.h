#pragma once

#include "core/time_text.h"
#include "storage/database.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the notification poller decides: which messages are new and recent, when several go to
// one window, and which notification is already waiting unread.
namespace zorvex::notification_rules {

using Json = nlohmann::ordered_json;

// A message newer than this raises no notification.
inline constexpr std::chrono::hours RECENT_MESSAGES_HOURS{2};
// From this many senders in one cycle the messages go to one window...
inline constexpr std::size_t MIN_USERS_FOR_GROUP = 3;
// ...and so they do when one cycle brings more than this many.
inline constexpr std::size_t MAX_SINGLE_MESSAGES = 5;

// A message not notified yet: the friend, its text, its time stamp as sent and its key.
struct PendingNotice {
  std::string from;
  std::string content;
  std::string timestamp;
  std::string key;
};

// "{friend}_{hash of content}_{whole seconds since the epoch}".
std::string message_key(std::string_view friend_name, std::string_view content, SystemTime at);

// At most two hours old; a time in the future is recent too.
bool is_recent(SystemTime at, SystemTime now);

struct FriendMessages {
  std::vector<PendingNotice> selected;
  double last_seen = 0;  // seconds since the epoch: the newest message read, or as it was
};

// The friend's messages to notify: not the user's own, not empty, with a readable time stamp
// (compared as the instant it names) newer than `last_seen`, recent, and whose key
// `notified(key)` does not know. Every readable message moves the last-seen time.
FriendMessages select_new_messages(std::string_view friend_name, const std::vector<Json>& records,
                                   std::string_view me, double last_seen,
                                   const std::function<bool(const std::string& key)>& notified,
                                   SystemTime now);

// The new messages of one cycle go to one window rather than one toast each.
bool show_grouped(std::size_t friends, std::size_t messages);

std::string invite_message(std::string_view from);
std::string new_game_message(std::string_view game_name);

// An unread invitation row from exactly this user already waits.
bool invite_waiting(const std::vector<NotificationRow>& unread, std::string_view from);
// An unread new-game row for exactly this game (by its id, or by its whole name) already waits.
bool new_game_waiting(const std::vector<NotificationRow>& unread, std::string_view game_id,
                      std::string_view game_name);

}  // namespace zorvex::notification_rules
