/*
 * Remembers one last-seen time per account, overwritten on each touch.
 */
#include "state/presence_store.h"

namespace zorvex::devserver {
namespace {

constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS presence (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  last_seen INTEGER NOT NULL
);
)";

}  // namespace

PresenceStore::PresenceStore(SqliteDb& db) : db_(db) { db_.execute_script(SCHEMA); }

void PresenceStore::touch(std::int64_t account_id, std::int64_t now_seconds) {
  // The newest call wins, even when its time is earlier than the stored one, since nothing
  // compares the two.
  db_.run("INSERT INTO presence (account_id, last_seen) VALUES (?, ?) "
          "ON CONFLICT(account_id) DO UPDATE SET last_seen = excluded.last_seen",
          {account_id, now_seconds});
}

std::optional<std::int64_t> PresenceStore::last_seen(std::int64_t account_id) {
  const auto rows = db_.query("SELECT last_seen FROM presence WHERE account_id = ?", {account_id});
  // No row means the account was never touched, which is kept distinct from a time of 0.
  if (rows.empty()) return std::nullopt;
  return as_int(rows[0][0]);
}

}  // namespace zorvex::devserver
