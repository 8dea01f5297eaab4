/*
 * Wraps one SQLite connection so that threads can share it. Each public call takes the mutex,
 * prepares a statement with its parameters bound, steps it to the end and finalizes it before
 * unlocking. Failures become SqliteError, except a uniqueness conflict in run(), which comes back
 * as a flag. Values cross the boundary as SqlValue, which the free functions at the end read
 * leniently.
 */
#include "state/sqlite_db.h"

#include <sqlite3.h>

#include <memory>

namespace zorvex::devserver {
namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Call with the mutex held, as the error text belongs to the shared connection. Only the first
// statement in sql is compiled; scripts with several go through execute_script().
Statement prepare(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
    fail(db, "prepare");
  // Ownership is taken before binding, so a throw from fail() still finalizes the statement.
  Statement statement(raw);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, so params[0] binds to the first question mark.
    const int index = static_cast<int>(i + 1);
    const SqlValue& value = params[i];
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value))
      rc = sqlite3_bind_null(raw, index);
    else if (const auto* number = std::get_if<std::int64_t>(&value))
      rc = sqlite3_bind_int64(raw, index, *number);
    else if (const auto* real = std::get_if<double>(&value))
      rc = sqlite3_bind_double(raw, index, *real);
    else {
      const auto& text = std::get<std::string>(value);
      // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on params
      // staying alive.
      rc = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db, "bind");
  }
  return statement;
}

SqlValue column(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, index);
    case SQLITE_NULL:
      return nullptr;
    default: {
      // Blobs also land here and are read as text. The text call comes before the byte count
      // because it may convert the value and change its length.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    }
  }
}

}  // namespace

SqliteDb::SqliteDb(const std::filesystem::path& file) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed; it
    // is null only when memory ran out.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(file.string() + ": " + message);
  }
  sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
  // Foreign key enforcement is a per-connection setting, so it is switched on at each open. The ON
  // DELETE CASCADE clauses of the stores have no effect without it.
  execute_script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
}

SqliteDb::~SqliteDb() { sqlite3_close(db_); }

void SqliteDb::execute_script(std::string_view sql) {
  // The mutex is not recursive: a method holding it must not call another public method that
  // locks.
  std::lock_guard lock(mutex_);
  char* error = nullptr;
  // sqlite3_exec needs a terminated string, which a string_view does not promise, hence the copy.
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec";
    sqlite3_free(error);
    throw SqliteError(message);
  }
}

SqliteDb::Change SqliteDb::run(std::string_view sql, const std::vector<SqlValue>& params) {
  std::lock_guard lock(mutex_);
  Statement statement = prepare(db_, sql, params);
  int rc = sqlite3_step(statement.get());
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement.get());
  if (rc == SQLITE_CONSTRAINT) {
    const int extended = sqlite3_extended_errcode(db_);
    // Other constraints, such as NOT NULL or a foreign key, fall through to fail() and throw.
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
      return Change{0, 0, true};
  }
  if (rc != SQLITE_DONE) fail(db_, "step");
  // Both numbers are connection-wide, so they are read before the lock is released. After an
  // UPDATE or DELETE, last_id still names an earlier insert.
  return Change{sqlite3_changes(db_), sqlite3_last_insert_rowid(db_), false};
}

std::vector<SqlRow> SqliteDb::query(std::string_view sql, const std::vector<SqlValue>& params) {
  std::lock_guard lock(mutex_);
  Statement statement = prepare(db_, sql, params);
  std::vector<SqlRow> rows;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    SqlRow row;
    const int count = sqlite3_column_count(statement.get());
    for (int i = 0; i < count; ++i) row.push_back(column(statement.get(), i));
    rows.push_back(std::move(row));
  }
  // An error midway throws, so callers never receive a partial result.
  if (rc != SQLITE_DONE) fail(db_, "step");
  return rows;
}

// Reals are cut towards zero, 2.7 giving 2; text gives the fallback even when it holds digits.
std::int64_t as_int(const SqlValue& value, std::int64_t fallback) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
  return fallback;
}

// Integers are written in decimal, 42 giving "42"; a real gives the fallback, as NULL does.
std::string as_text(const SqlValue& value, const std::string& fallback) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  return fallback;
}

bool is_null(const SqlValue& value) { return std::holds_alternative<std::nullptr_t>(value); }

}  // namespace zorvex::devserver
