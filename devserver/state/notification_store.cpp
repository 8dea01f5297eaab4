/*
 * Holds one JSON document per account as text, replacing it whole on save and parsing it again on
 * read. Ordered JSON keeps the keys in the order they arrived.
 */
#include "state/notification_store.h"

#include "core/json_text.h"

namespace zorvex::devserver {
namespace {

constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS notification_documents (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  document TEXT NOT NULL
);
)";

}  // namespace

NotificationStore::NotificationStore(SqliteDb& db) : db_(db) { db_.execute_script(SCHEMA); }

std::optional<nlohmann::ordered_json> NotificationStore::document(std::int64_t account_id) {
  const auto rows =
      db_.query("SELECT document FROM notification_documents WHERE account_id = ?", {account_id});
  if (rows.empty()) return std::nullopt;
  JsonParse parsed = parse_json(as_text(rows[0][0]));
  // Text that does not parse reads like a missing document, so callers cannot tell the two apart.
  if (!parsed.ok) return std::nullopt;
  return std::move(parsed.value);
}

void NotificationStore::save(std::int64_t account_id, const nlohmann::ordered_json& document) {
  // The primary key on account_id turns a second save into an update, leaving one row per account.
  db_.run("INSERT INTO notification_documents (account_id, document) VALUES (?, ?) "
          "ON CONFLICT(account_id) DO UPDATE SET document = excluded.document",
          {account_id, document.dump()});
}

}  // namespace zorvex::devserver
