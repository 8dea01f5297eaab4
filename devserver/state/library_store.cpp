/*
 * Stores each account's games as rows of the library table and turns them back into LibraryEntry
 * values. The constructor creates the table, so the other methods can count on it. A game enters
 * through add() as not installed, report_install() later fills in that row, and the bool results
 * are read from the Change that SqliteDb::run returns.
 */
#include "state/library_store.h"

namespace zorvex::devserver {
namespace {

// The composite primary key makes a second add of the same game fail, which add() reports as
// false.
constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS library (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  game_id TEXT NOT NULL,
  installed INTEGER NOT NULL DEFAULT 0,
  install_path TEXT,
  version TEXT,
  added_at TEXT NOT NULL,
  PRIMARY KEY (account_id, game_id)
);
)";

SqlValue nullable(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

std::optional<std::string> nullable_text(const SqlValue& value) {
  if (is_null(value)) return std::nullopt;
  return as_text(value);
}

}  // namespace

LibraryStore::LibraryStore(SqliteDb& db) : db_(db) { db_.execute_script(SCHEMA); }

std::vector<LibraryEntry> LibraryStore::entries(std::int64_t account_id) {
  std::vector<LibraryEntry> result;
  // Rows are read by position below, so the column order here must match the LibraryEntry fields.
  for (const SqlRow& row : db_.query(
           "SELECT game_id, installed, install_path, version, added_at FROM library "
           "WHERE account_id = ? ORDER BY rowid",
           {account_id})) {
    result.push_back(LibraryEntry{as_text(row[0]), as_int(row[1]) != 0, nullable_text(row[2]),
                                  nullable_text(row[3]), as_text(row[4])});
  }
  return result;
}

// Only a duplicate gives false. An account id missing from accounts breaks the foreign key, and
// run() throws for that.
bool LibraryStore::add(std::int64_t account_id, std::string_view game_id,
                       std::string_view added_at) {
  return !db_.run("INSERT INTO library (account_id, game_id, added_at) VALUES (?, ?, ?)",
                  {account_id, std::string(game_id), std::string(added_at)})
              .constraint_failed;
}

// Path and version are overwritten together, so one absent from the report becomes NULL. SQLite
// counts matched rows, so repeating an identical report still gives true.
bool LibraryStore::report_install(std::int64_t account_id, std::string_view game_id,
                                  const InstallReport& report) {
  return db_.run(
                "UPDATE library SET installed = ?, install_path = ?, version = ? "
                "WHERE account_id = ? AND game_id = ?",
                {std::int64_t{report.installed}, nullable(report.install_path),
                 nullable(report.version), account_id, std::string(game_id)})
             .rows > 0;
}

bool LibraryStore::remove(std::int64_t account_id, std::string_view game_id) {
  return db_.run("DELETE FROM library WHERE account_id = ? AND game_id = ?",
                 {account_id, std::string(game_id)})
             .rows > 0;
}

}  // namespace zorvex::devserver
