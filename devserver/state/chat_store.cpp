/*
 * Stores direct messages in one table and reads them back in pages. Both directions of a
 * conversation share one key, the two account ids in ascending order, with the sender kept beside
 * it; a query that did not sort the ids the same way would miss rows. Reading compares at_us with
 * the time passed in, so a message stored ahead of its time appears without a further step to
 * release it.
 */
#include "state/chat_store.h"

#include <algorithm>
#include <string>

namespace zorvex::devserver {
namespace {

// The index leads with the pair and then at_us, matching the filter and sort in page. at_us
// decides order and delivery; timestamp is the text handed to readers.
constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS direct_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  low_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  high_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  sender_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  timestamp TEXT NOT NULL,
  at_us INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS direct_messages_by_pair ON direct_messages(low_id, high_id, at_us);
)";

}  // namespace

ChatStore::ChatStore(SqliteDb& db) : db_(db) { db_.execute_script(SCHEMA); }

void ChatStore::add(std::int64_t sender, std::int64_t recipient, std::string_view content,
                    std::string_view timestamp, std::int64_t at_us) {
  // A message from 9 to 4 is stored as low 4, high 9, sender 9; the answer has the same pair with
  // sender 4.
  db_.run(
      "INSERT INTO direct_messages (low_id, high_id, sender_id, content, timestamp, at_us) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {std::min(sender, recipient), std::max(sender, recipient), sender, std::string(content),
       std::string(timestamp), at_us});
}

ChatStore::Page ChatStore::page(std::int64_t a, std::int64_t b, std::optional<std::size_t> limit,
                                std::size_t offset, std::int64_t now_us) {
  const std::int64_t low = std::min(a, b), high = std::max(a, b);
  Page page;
  // The filter is the same as for the rows below but ignores limit and offset. COUNT(*) gives one
  // row even for an empty conversation, so [0][0] is valid.
  page.total = as_int(db_.query("SELECT COUNT(*) FROM direct_messages WHERE low_id = ? AND "
                                "high_id = ? AND at_us <= ?",
                                {low, high, now_us})[0][0]);
  // LIMIT -1 is SQLite's "no limit".
  const auto rows = db_.query(
      "SELECT accounts.username, content, timestamp FROM direct_messages JOIN accounts ON "
      "accounts.id = direct_messages.sender_id WHERE low_id = ? AND high_id = ? AND at_us <= ? "
      "ORDER BY at_us DESC, direct_messages.id DESC LIMIT ? OFFSET ?",
      {low, high, now_us, limit ? static_cast<std::int64_t>(*limit) : std::int64_t{-1},
       static_cast<std::int64_t>(offset)});
  // With five delivered messages, limit 2 and offset 1, the query yields the 4th and 3rd, which
  // become 3rd, 4th here. Equal times are ordered by id.
  page.messages = oldest_first(rows);
  return page;
}

std::int64_t ChatStore::sent_count(std::int64_t sender, std::int64_t recipient) {
  // Values, not the references std::min and std::max return (see FriendStore's pair_of).
  const std::int64_t low = std::min(sender, recipient);
  const std::int64_t high = std::max(sender, recipient);
  return as_int(db_.query("SELECT COUNT(*) FROM direct_messages WHERE low_id = ? AND high_id = ? "
                          "AND sender_id = ?",
                          {low, high, sender})[0][0]);
}

}  // namespace zorvex::devserver
