/*
 * Decides, without keeping any state, which chat messages deserve a notice and whether an equal
 * notice already waits. Message selection builds a key for each candidate and asks the caller's
 * callback about it. The waiting checks rebuild the notification text with the same functions that
 * word it, so a change of wording stops rows stored with the old text from matching.
 */
#include "social/notification_rules.h"

#include "core/json_text.h"
#include "social/chat_messages.h"

#include <fmt/format.h>

#include <algorithm>

namespace zorvex::notification_rules {

// Fractions of a second are dropped, so the same text from one friend twice within one second
// yields one key.
std::string message_key(std::string_view friend_name, std::string_view content, SystemTime at) {
  const auto seconds =
      std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
  return fmt::format("{}_{}_{}", friend_name, std::hash<std::string_view>{}(content), seconds);
}

bool is_recent(SystemTime at, SystemTime now) { return now - at <= RECENT_MESSAGES_HOURS; }

FriendMessages select_new_messages(std::string_view friend_name, const std::vector<Json>& records,
                                   std::string_view me, double last_seen,
                                   const std::function<bool(const std::string& key)>& notified,
                                   SystemTime now) {
  FriendMessages result{.selected = {}, .last_seen = last_seen};
  for (const Json& record : records) {
    const std::string content = chat::field_text(record, "content");
    // Skipped records, the user's own among them, do not move the last-seen time.
    if (content.empty() || chat::field_text(record, "sender") == me) continue;
    const auto at = chat::message_instant(record);
    if (!at) continue;
    const double seconds = epoch_seconds(*at);
    // Compared with the last_seen passed in, not the running maximum, so record order does not
    // matter: with 100 passed in, recent messages at 120 and then 110 both qualify.
    if (seconds > last_seen && is_recent(*at, now)) {
      std::string key = message_key(friend_name, content, *at);
      // An empty callback means nothing is known yet; calling it would throw.
      if (!notified || !notified(key))
        result.selected.push_back({std::string(friend_name), content,
                                   chat::field_text(record, "timestamp"), std::move(key)});
    }
    result.last_seen = std::max(result.last_seen, seconds);
  }
  return result;
}

// Three friends with one message each are grouped; two friends with five messages in total are
// not, but with six they are.
bool show_grouped(std::size_t friends, std::size_t messages) {
  return friends >= MIN_USERS_FOR_GROUP || messages > MAX_SINGLE_MESSAGES;
}

std::string invite_message(std::string_view from) {
  return fmt::format("{} chce dodać Cię do znajomych", from);
}

std::string new_game_message(std::string_view game_name) {
  return fmt::format("Dodano {}", game_name);
}

// The whole text is compared, so a waiting invitation from "Janek" does not hide one from "Jan".
bool invite_waiting(const std::vector<NotificationRow>& unread, std::string_view from) {
  const std::string message = invite_message(from);
  return std::any_of(unread.begin(), unread.end(), [&](const NotificationRow& row) {
    return row.type == "friend_invite" && row.message == message;
  });
}

bool new_game_waiting(const std::vector<NotificationRow>& unread, std::string_view game_id,
                      std::string_view game_name) {
  const std::string message = new_game_message(game_name);
  return std::any_of(unread.begin(), unread.end(), [&](const NotificationRow& row) {
    if (row.type != "new_game") return false;
    if (row.message == message) return true;
    // Without a matching name only the stored id can decide, so a row with no data or unparsable
    // data does not count as waiting.
    if (!row.data) return false;
    const JsonParse data = parse_json(*row.data);
    return data.ok && chat::field_text(data.value, "gameId") == game_id;
  });
}

}  // namespace zorvex::notification_rules
