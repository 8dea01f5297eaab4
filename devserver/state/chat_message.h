#pragma once

#include "state/sqlite_db.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zorvex::devserver {

// One message of a direct or a group conversation, as the launcher reads it.
struct ChatMessage {
  std::string sender;     // the sender's name as registered
  std::string content;
  std::string timestamp;  // local ISO 8601 without zone
};

inline nlohmann::ordered_json chat_message_json(const ChatMessage& message) {
  return {{"sender", message.sender}, {"content", message.content}, {"timestamp", message.timestamp}};
}

// Rows of (sender name, content, timestamp) read newest first, turned oldest first.
inline std::vector<ChatMessage> oldest_first(const std::vector<SqlRow>& newest_first) {
  std::vector<ChatMessage> messages;
  for (auto row = newest_first.rbegin(); row != newest_first.rend(); ++row)
    messages.push_back(ChatMessage{as_text((*row)[0]), as_text((*row)[1]), as_text((*row)[2])});
  return messages;
}

}  // namespace zorvex::devserver
