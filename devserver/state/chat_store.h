#pragma once

#include "state/chat_message.h"
#include "state/sqlite_db.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zorvex::devserver {

// Direct messages between two accounts. Each message has its time in microseconds; a message
// whose time lies ahead (a demo friend's answer still being "typed") is not delivered before it.
class ChatStore {
 public:
  explicit ChatStore(SqliteDb& db);

  void add(std::int64_t sender, std::int64_t recipient, std::string_view content,
           std::string_view timestamp, std::int64_t at_us);

  struct Page {
    std::vector<ChatMessage> messages;  // oldest first within the page
    std::int64_t total = 0;             // delivered messages of the conversation
  };
  // The conversation of `a` and `b` as delivered at `now_us`: skips the `offset` newest, then
  // takes up to `limit` (all without one).
  Page page(std::int64_t a, std::int64_t b, std::optional<std::size_t> limit, std::size_t offset,
            std::int64_t now_us);
  // Messages ever sent from `sender` to `recipient`, delivered or not.
  std::int64_t sent_count(std::int64_t sender, std::int64_t recipient);

 private:
  SqliteDb& db_;
};

}  // namespace zorvex::devserver
