/*
 * Stores settings, installed games, notes, playtime, tags, notifications and the marks of what was
 * already announced in one SQLite file. The constructor creates missing tables and default
 * settings, and the other methods rely on them. Most methods go through _execute(), which runs on
 * the calling thread's pooled connection, tries again while the database is locked and commits
 * when asked. set_last_played() and get_recently_played() open a connection of their own, and
 * toggle_favorite() runs its statements directly, so a lock that outlasts the busy time-out fails
 * there without another try.
 */
#include "storage/database.h"

#include "core/text.h"
#include "core/time_text.h"
#include "storage/statement.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <utility>

namespace zorvex {
namespace {

// IF NOT EXISTS lets the script run at every start, but it also means that a column added here
// does not reach a file that already has the table. The primary keys and the UNIQUE pair are what
// INSERT OR IGNORE, INSERT OR REPLACE and the playtime upsert act on; without them the same
// statements would add duplicates or fail.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT
);
CREATE TABLE IF NOT EXISTS installed_games (
    game_id TEXT PRIMARY KEY,
    install_path TEXT,
    version TEXT,
    installed_at TEXT,
    last_played TEXT
);
CREATE TABLE IF NOT EXISTS game_notes (
    game_id TEXT PRIMARY KEY,
    note TEXT,
    updated_at TEXT
);
CREATE TABLE IF NOT EXISTS game_favorites (
    game_id TEXT PRIMARY KEY,
    added_at TEXT
);
CREATE TABLE IF NOT EXISTS game_playtime (
    game_id TEXT PRIMARY KEY,
    total_minutes INTEGER DEFAULT 0,
    last_session_start TEXT
);
CREATE TABLE IF NOT EXISTS game_tags (
    game_id TEXT,
    tag TEXT,
    PRIMARY KEY (game_id, tag)
);
CREATE TABLE IF NOT EXISTS notifications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type TEXT,
    title TEXT,
    message TEXT,
    is_read INTEGER DEFAULT 0,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    data TEXT
);
CREATE TABLE IF NOT EXISTS new_games_log (
    game_id TEXT PRIMARY KEY,
    notified_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS polling_state (
    key TEXT PRIMARY KEY,
    value TEXT
);
CREATE TABLE IF NOT EXISTS notified_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    notification_type TEXT NOT NULL,
    unique_key TEXT NOT NULL,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    UNIQUE(notification_type, unique_key)
);
CREATE TABLE IF NOT EXISTS notified_invites (
    from_user TEXT PRIMARY KEY,
    notified_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS idx_installed ON installed_games(game_id);
CREATE INDEX IF NOT EXISTS idx_fav ON game_favorites(game_id);
CREATE INDEX IF NOT EXISTS idx_notif_type ON notifications(type);
CREATE INDEX IF NOT EXISTS idx_notified_msgs ON notified_messages(notification_type, unique_key);
)sql";

// Written with INSERT OR IGNORE, so a value the user changed is never overwritten.
constexpr std::pair<const char*, const char*> DEFAULT_SETTINGS[] = {
    {"discord_rpc", "1"},         {"theme", "dark"},         {"auto_start", "0"},
    {"notifications", "1"},       {"compact_mode", "0"},     {"show_fps", "0"},
    {"auto_update", "1"},         {"cloud_sync", "1"},       {"http_notifications", "1"},
    {"sound_notifications", "1"}, {"polling_interval", "5"}, {"sound_enabled", "1"},
    {"show_greeting", "1"},
};

// Caps the list but not get_notification_count(): with 70 unread rows, 50 are listed and 70
// counted.
constexpr int UNREAD_LIMIT = 50;

// Makes an owned copy, so a bound value does not depend on the caller's buffer.
DbValue text(std::string_view value) { return std::string(value); }

// Goes by the message, since SQLite says "database is locked" for a busy file and "database table
// is locked" for a conflict over a table; both match.
bool is_locked(const DatabaseError& error) {
  return utf8_lower(error.what()).find("locked") != std::string::npos;
}

// Up to MAX_ATTEMPTS tries; only a "locked" failure is tried again, after its pause.
void with_retry(Clock& clock, const std::function<void()>& attempt) {
  // The loop ends only by the return or by the throw. RETRY_PAUSES needs an entry for every try
  // but the last: after the first failure `done` is 1 and entry 0 is used, and the failure of try
  // MAX_ATTEMPTS goes to the caller without a pause. `attempt` starts over each time, so it must
  // bear being repeated.
  for (int done = 1;; ++done) {
    try {
      attempt();
      return;
    } catch (const DatabaseError& error) {
      if (done == Database::MAX_ATTEMPTS || !is_locked(error)) throw;
      clock.sleep_for(Database::RETRY_PAUSES[static_cast<std::size_t>(done - 1)]);
    }
  }
}

// One "(?, ?)" for each default, so the 13 pairs go in as a single statement with 26 parameters.
std::string default_settings_insert() {
  std::string query = "INSERT OR IGNORE INTO settings (key, value) VALUES ";
  for (std::size_t i = 0; i < std::size(DEFAULT_SETTINGS); ++i) query += i ? ", (?, ?)" : "(?, ?)";
  return query;
}

// Must list key, then value, for each pair in turn, to match the placeholders of
// default_settings_insert().
std::vector<DbValue> default_settings_params() {
  std::vector<DbValue> params;
  for (const auto& [key, value] : DEFAULT_SETTINGS) {
    params.emplace_back(std::string(key));
    params.emplace_back(std::string(value));
  }
  return params;
}

// Null, an empty object, array or text: nothing worth storing.
bool is_empty_data(const nlohmann::json& data) {
  // empty() is false for every JSON text, even "", hence the second test. Numbers and booleans are
  // never empty, so 0 and false get stored.
  return data.empty() || (data.is_string() && data.get_ref<const std::string&>().empty());
}

// Unread rows, of one type when a filter is given.
struct UnreadFilter {
  // `where` already holds its first condition when this body runs, as members are initialised
  // before it. The type is bound as a parameter, not written into the query: a filter gives
  // "is_read = 0 AND type = ?" with one value, and an empty type means all types.
  explicit UnreadFilter(std::string_view type) {
    if (type.empty()) return;
    where += " AND type = ?";
    params.push_back(text(type));
  }
  std::string where = "is_read = 0";
  std::vector<DbValue> params;
};

// Keeps NULL apart from an empty text: last_played, for instance, is NULL until set_last_played()
// fills it.
std::optional<std::string> optional_text(const DbRow& row, std::string_view column) {
  if (row.is_null(column)) return std::nullopt;
  return row.text(column);
}

// sqlite3_close() refuses while a statement is still open, so every Statement on such a connection
// must be gone before its owner is.
struct SqliteCloser {
  void operator()(sqlite3* connection) const { sqlite3_close(connection); }
};

// A connection for one statement, outside the pool: this thread's pooled connection, and any
// transaction open on it, stay out of it.
std::unique_ptr<sqlite3, SqliteCloser> own_connection(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  // Without the create flag a missing file is an error here; the pool has already made it by the
  // time a Database exists.
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // Owned before the result is checked, because SQLite usually hands out a connection even when
  // opening fails, and that one must be closed too.
  std::unique_ptr<sqlite3, SqliteCloser> connection(raw);
  if (opened != SQLITE_OK) throw DatabaseError(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened));
  sqlite3_busy_timeout(raw, ConnectionPool::BUSY_TIMEOUT_MS);
  return connection;
}

}  // namespace

Database::Database(const std::filesystem::path& db_path) : Database(db_path, real_clock()) {}

Database::Database(const std::filesystem::path& db_path, Clock& clock)
    : pool_(ConnectionPool::for_path(db_path)), clock_(clock) {
  // Threads opening a new file together can find it locked while another switches it to WAL,
  // and SQLite then reports "locked" at once instead of waiting: the opening is tried again too.
  with_retry(clock_, [&] { run_script(pool_.get_conn(), SCHEMA); });
  // Needs the settings table from the script above. At later starts only keys that the table lacks
  // are added.
  _execute(default_settings_insert(), default_settings_params(), true, false);
}

// Takes no lock of its own, because each thread works on its own connection. The rows are
// collected in the result, so callers do not handle an open statement.
ExecuteResult Database::_execute(std::string_view query, const std::vector<DbValue>& params,
                                 bool commit, bool fetch) {
  sqlite3* conn = pool_.get_conn();
  ExecuteResult result;
  // Each try prepares a new Statement and assigns the rows instead of adding to them, so nothing
  // of a failed try remains.
  with_retry(clock_, [&] {
    result.rows = Statement(conn, query, params).run(fetch);
    // Only meaningful right after an insert; after other queries it still names an earlier insert
    // on this connection, or 0.
    result.last_row_id = sqlite3_last_insert_rowid(conn);
  });
  // Kept outside the retried block: a COMMIT that finds the database locked is tried again alone,
  // without running the change a second time.
  if (commit) _commit_if_pending();
  return result;
}

// Outside a transaction SQLite has already made the change durable; inside one that a caller
// opened, commit it.
void Database::_commit_if_pending() {
  sqlite3* conn = pool_.get_conn();
  // COMMIT without an open transaction is an error in SQLite, hence the test. A committing method
  // called inside a caller's transaction therefore ends it, together with everything written in it
  // so far.
  if (sqlite3_get_autocommit(conn)) return;
  with_retry(clock_, [&] { Statement(conn, "COMMIT").run(false); });
}

std::string Database::_now() const { return iso_local(clock_.now()); }

std::string Database::_value_or(std::string_view query, const std::vector<DbValue>& params,
                                std::string_view column, std::string_view default_value) {
  const auto rows = _execute(query, params).rows;
  // The default stands in for a missing row only; a stored empty text comes back empty.
  return rows.empty() ? std::string(default_value) : rows.front().text(column);
}

bool Database::_exists(std::string_view query, const std::vector<DbValue>& params) {
  return !_execute(query, params).rows.empty();
}

std::string Database::get_setting(std::string_view key, std::string_view default_value) {
  return _value_or("SELECT value FROM settings WHERE key = ?", {text(key)}, "value", default_value);
}

void Database::set_setting(std::string_view key, std::string_view value) {
  _execute("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)", {text(key), text(value)},
           true);
}

void Database::set_setting_overwriting(std::string_view key, std::string_view value) {
  sqlite3* conn = pool_.get_conn();
  // Secure delete zeroes the bytes that the replaced row frees; the checkpoint then copies the
  // new pages into the file and empties the log, which may still hold the old pages.
  with_retry(clock_, [&] { run_script(conn, "PRAGMA secure_delete=ON;"); });
  try {
    set_setting(key, value);
  } catch (...) {
    run_script(conn, "PRAGMA secure_delete=OFF;");
    throw;
  }
  run_script(conn, "PRAGMA secure_delete=OFF;");
  // Has to follow the commit made by set_setting(), because a checkpoint copies only committed
  // pages.
  with_retry(clock_, [&] { run_script(conn, "PRAGMA wal_checkpoint(TRUNCATE);"); });
}

std::optional<InstalledGame> Database::get_installed_game(std::string_view game_id) {
  const auto rows =
      _execute("SELECT * FROM installed_games WHERE game_id = ?", {text(game_id)}).rows;
  if (rows.empty()) return std::nullopt;
  // game_id is the primary key, so there is at most one row.
  const DbRow& row = rows.front();
  return InstalledGame{row.text("game_id"), row.text("install_path"), row.text("version"),
                       row.text("installed_at"), optional_text(row, "last_played")};
}

std::vector<InstalledGame> Database::get_installed_games() {
  const ExecuteResult result = _execute("SELECT * FROM installed_games");
  std::vector<InstalledGame> games;
  games.reserve(result.rows.size());
  for (const DbRow& row : result.rows)
    games.push_back({row.text("game_id"), row.text("install_path"), row.text("version"),
                     row.text("installed_at"), optional_text(row, "last_played")});
  return games;
}

void Database::save_installed_game(std::string_view game_id, std::string_view install_path,
                                   std::string_view version) {
  // REPLACE deletes the old row before it inserts, so last_played, which is not listed here,
  // becomes NULL again.
  _execute(
      "INSERT OR REPLACE INTO installed_games (game_id, install_path, version, installed_at) "
      "VALUES (?, ?, ?, ?)",
      {text(game_id), text(install_path), text(version), _now()}, true);
}

void Database::remove_installed_game(std::string_view game_id) {
  _execute("DELETE FROM installed_games WHERE game_id = ?", {text(game_id)}, true);
}

void Database::set_last_played(std::string_view game_id, std::string_view played_at) {
  // The update commits on its own, even while this thread has a transaction open in the pool. That
  // transaction must not have written anything yet: SQLite allows one writer at a time, so the
  // update would wait out the busy time-out and fail. An unknown game_id changes nothing and is
  // not reported.
  const auto connection = own_connection(path());
  Statement(connection.get(), "UPDATE installed_games SET last_played = ? WHERE game_id = ?",
            {text(played_at), text(game_id)})
      .run(false);
}

std::vector<InstalledGame> Database::get_recently_played(int limit) {
  const auto connection = own_connection(path());
  // The stamps are compared as text, so the order is right only while callers store one format
  // that sorts by time. installed_at is not selected and comes back empty, and SQLite takes a
  // negative limit as no limit.
  std::vector<InstalledGame> games;
  for (const DbRow& row : Statement(connection.get(),
                                    "SELECT game_id, install_path, version, last_played "
                                    "FROM installed_games "
                                    "WHERE last_played IS NOT NULL "
                                    "ORDER BY last_played DESC "
                                    "LIMIT ?",
                                    {static_cast<std::int64_t>(limit)})
                              .run())
    games.push_back(InstalledGame{row.text("game_id"), row.text("install_path"),
                                  row.text("version"), "", optional_text(row, "last_played")});
  return games;
}

std::string Database::get_game_note(std::string_view game_id) {
  return _value_or("SELECT note FROM game_notes WHERE game_id = ?", {text(game_id)}, "note", "");
}

void Database::save_game_note(std::string_view game_id, std::string_view note) {
  _execute("INSERT OR REPLACE INTO game_notes (game_id, note, updated_at) VALUES (?, ?, ?)",
           {text(game_id), text(note), _now()}, true);
}

bool Database::is_favorite(std::string_view game_id) {
  return _exists("SELECT 1 FROM game_favorites WHERE game_id = ?", {text(game_id)});
}

// Deleting first both tells whether the game was a favourite and undoes it in one statement.
bool Database::toggle_favorite(std::string_view game_id) {
  // Nothing here commits explicitly: outside a transaction each statement is durable at once,
  // inside a caller's it stays pending.
  sqlite3* conn = pool_.get_conn();
  const std::vector<DbValue> id = {text(game_id)};
  Statement(conn, "DELETE FROM game_favorites WHERE game_id = ?", id).run(false);
  // sqlite3_changes() tells of the latest insert, update or delete on this connection, so no other
  // write may come between. For a game that is no favourite the delete hits 0 rows, the insert
  // runs and the result is true; the next call deletes 1 row, skips the insert and gives false.
  if (sqlite3_changes(conn) == 0)
    Statement(conn, "INSERT INTO game_favorites (game_id, added_at) VALUES (?, ?)",
              {text(game_id), _now()})
        .run(false);
  // Read back from the table, so the answer is the stored state and not a guess from the branch
  // taken.
  return !Statement(conn, "SELECT 1 FROM game_favorites WHERE game_id = ?", id).run().empty();
}

std::vector<std::string> Database::get_favorites() {
  std::vector<std::string> ids;
  // The loop refers to a member of the temporary result, which keeps the whole result alive until
  // the loop ends.
  for (const DbRow& row :
       _execute("SELECT game_id FROM game_favorites ORDER BY added_at DESC").rows)
    ids.push_back(row.text("game_id"));
  return ids;
}

std::int64_t Database::get_playtime(std::string_view game_id) {
  const auto rows =
      _execute("SELECT total_minutes FROM game_playtime WHERE game_id = ?", {text(game_id)}).rows;
  // A game gets its row with the first add_playtime(), so no row means 0 minutes.
  return rows.empty() ? 0 : rows.front().integer("total_minutes");
}

// One upsert, so sessions ending together on two threads both count.
void Database::add_playtime(std::string_view game_id, std::int64_t minutes) {
  // `excluded` is the row the insert would have written: with 30 minutes stored, adding 45 gives
  // 75, while a first call just stores 45. Reading and writing back in two steps could lose one of
  // two simultaneous additions.
  _execute(
      "INSERT INTO game_playtime (game_id, total_minutes, last_session_start) VALUES (?, ?, ?) "
      "ON CONFLICT(game_id) DO UPDATE SET "
      "total_minutes = total_minutes + excluded.total_minutes, "
      "last_session_start = excluded.last_session_start",
      {text(game_id), minutes, _now()}, true);
}

std::vector<std::string> Database::get_game_tags(std::string_view game_id) {
  std::vector<std::string> tags;
  for (const DbRow& row :
       _execute("SELECT tag FROM game_tags WHERE game_id = ?", {text(game_id)}).rows)
    tags.push_back(row.text("tag"));
  return tags;
}

void Database::add_game_tag(std::string_view game_id, std::string_view tag) {
  // Tags are stored in lower case and remove_game_tag() lowers its argument too, so "RPG" and
  // "rpg" are one tag. The key over game and tag turns a second add into nothing.
  _execute("INSERT OR IGNORE INTO game_tags (game_id, tag) VALUES (?, ?)",
           {text(game_id), utf8_lower(tag)}, true);
}

void Database::remove_game_tag(std::string_view game_id, std::string_view tag) {
  _execute("DELETE FROM game_tags WHERE game_id = ? AND tag = ?", {text(game_id), utf8_lower(tag)},
           true);
}

std::int64_t Database::add_notification(std::string_view type, std::string_view title,
                                        std::string_view message, const nlohmann::json& data) {
  // Stays NULL for empty data, so readers get no value instead of the text "null" or "{}".
  DbValue stored_data = nullptr;
  if (!is_empty_data(data))
    stored_data = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // `id` is an INTEGER PRIMARY KEY, which SQLite uses as the row id, so the last row id is the
  // number that mark_notification_read() takes.
  return _execute(
             "INSERT INTO notifications (type, title, message, data, created_at) "
             "VALUES (?, ?, ?, ?, ?)",
             {text(type), text(title), text(message), stored_data, _now()}, true, false)
      .last_row_id;
}

std::vector<NotificationRow> Database::get_unread_notifications(std::string_view type_filter) {
  const UnreadFilter filter(type_filter);
  // Ties in created_at go to the later row, so "newest first" holds within one microsecond too.
  const std::string query =
      fmt::format("SELECT * FROM notifications WHERE {} ORDER BY created_at DESC, id DESC LIMIT {}",
                  filter.where, UNREAD_LIMIT);
  std::vector<NotificationRow> notifications;
  for (const DbRow& row : _execute(query, filter.params).rows)
    notifications.push_back({row.integer("id"), row.text("type"), row.text("title"),
                             row.text("message"), row.integer("is_read") != 0,
                             row.text("created_at"), optional_text(row, "data")});
  return notifications;
}

void Database::mark_notification_read(std::int64_t notif_id) {
  _execute("UPDATE notifications SET is_read = 1 WHERE id = ?", {notif_id}, true);
}

void Database::mark_all_notifications_read() {
  // The condition spares rows that are already read from being written again.
  _execute("UPDATE notifications SET is_read = 1 WHERE is_read = 0", {}, true);
}

std::int64_t Database::get_notification_count(std::string_view type_filter) {
  const UnreadFilter filter(type_filter);
  const std::string query =
      fmt::format("SELECT COUNT(*) AS count FROM notifications WHERE {}", filter.where);
  // COUNT(*) without grouping gives one row even when nothing matches, so front() always has a row
  // to take.
  return _execute(query, filter.params).rows.front().integer("count");
}

bool Database::is_new_game_notified(std::string_view game_id) {
  return _exists("SELECT 1 FROM new_games_log WHERE game_id = ?", {text(game_id)});
}

void Database::mark_new_game_notified(std::string_view game_id) {
  // notified_at comes from the column default, which SQLite writes in UTC, unlike the stamps made
  // by _now(). A repeated mark keeps the first time.
  _execute("INSERT OR IGNORE INTO new_games_log (game_id) VALUES (?)", {text(game_id)}, true);
}

std::string Database::get_polling_state(std::string_view key, std::string_view default_value) {
  return _value_or("SELECT value FROM polling_state WHERE key = ?", {text(key)}, "value",
                   default_value);
}

void Database::set_polling_state(std::string_view key, std::string_view value) {
  _execute("INSERT OR REPLACE INTO polling_state (key, value) VALUES (?, ?)",
           {text(key), text(value)}, true);
}

bool Database::is_message_notified(std::string_view notif_type, std::string_view unique_key) {
  return _exists("SELECT 1 FROM notified_messages WHERE notification_type = ? AND unique_key = ?",
                 {text(notif_type), text(unique_key)});
}

void Database::mark_message_notified(std::string_view notif_type, std::string_view unique_key) {
  // The type and the key count as a pair, so the same key under another type is a separate mark.
  // IGNORE keeps the first created_at, from which cleanup_old_notified() judges the age.
  _execute(
      "INSERT OR IGNORE INTO notified_messages (notification_type, unique_key, created_at) "
      "VALUES (?, ?, ?)",
      {text(notif_type), text(unique_key), _now()}, true);
}

bool Database::is_invite_notified(std::string_view from_user) {
  return _exists("SELECT 1 FROM notified_invites WHERE from_user = ?", {text(from_user)});
}

void Database::mark_invite_notified(std::string_view from_user) {
  // REPLACE moves notified_at to the latest mark, whereas the two IGNORE marks above keep the
  // first.
  _execute("INSERT OR REPLACE INTO notified_invites (from_user, notified_at) VALUES (?, ?)",
           {text(from_user), _now()}, true);
}

// Compares texts, as the rows hold them: a local "T" time stamp counts as old only when its date
// is before the cut-off's date.
void Database::cleanup_old_notified(int days) {
  // With a cut-off on the 3rd at 12:00, a stamp from the 3rd at 08:00 stays, because its "T" sorts
  // after the space in datetime()'s text, and one from the 2nd at 23:00 goes. The cut-off is in
  // UTC. Once a row is gone, is_message_notified() gives false for its key again, so `days` has to
  // cover the time in which the same message can still turn up.
  _execute(
      fmt::format("DELETE FROM notified_messages WHERE created_at < datetime('now', '-{} days')",
                  days),
      {}, true);
}

}  // namespace zorvex
