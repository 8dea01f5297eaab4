/*
 * Wraps one SQLite statement from compiling to finalizing. The constructor prepares the text and
 * binds the parameters, and run then steps through the results and copies them into rows that
 * outlive the statement. Failures are read from the connection and thrown, so conn must stay open
 * as long as the object.
 */
#include "storage/statement.h"

#include "storage/database_error.h"

#include <sqlite3.h>

#include <memory>

namespace zorvex {

Statement::Statement(sqlite3* conn, std::string_view query, const std::vector<DbValue>& params)
    : conn_(conn) {
  // The length is passed because a string_view need not end in a null byte. The tail pointer is
  // null, so text after the first statement is ignored.
  if (sqlite3_prepare_v2(conn_, query.data(), static_cast<int>(query.size()), &stmt_, nullptr) !=
      SQLITE_OK)
    fail();
  // SQLite numbers parameters from 1, so params[0] goes to index 1.
  for (std::size_t i = 0; i < params.size(); ++i) bind(static_cast<int>(i) + 1, params[i]);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::fail() const { throw DatabaseError::from(conn_); }

void Statement::bind(int index, const DbValue& value) {
  int rc = SQLITE_OK;
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's params may be gone by the
    // time run steps.
    rc = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    rc = sqlite3_bind_null(stmt_, index);
  }
  if (rc != SQLITE_OK) fail();
}

std::vector<DbRow> Statement::run(bool fetch) {
  std::vector<DbRow> rows;
  std::shared_ptr<std::vector<std::string>> columns;
  const int count = sqlite3_column_count(stmt_);
  for (;;) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) return rows;
    if (rc != SQLITE_ROW) fail();
    // Stepping goes on without keeping rows, because the statement has finished only at
    // SQLITE_DONE.
    if (!fetch) continue;
    // The names are read once, at the first row, and that one list is shared by all rows of the
    // result.
    if (!columns) {
      columns = std::make_shared<std::vector<std::string>>();
      for (int c = 0; c < count; ++c) columns->emplace_back(sqlite3_column_name(stmt_, c));
    }
    std::vector<DbValue> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
      switch (sqlite3_column_type(stmt_, c)) {
        case SQLITE_INTEGER:
          values.emplace_back(std::int64_t{sqlite3_column_int64(stmt_, c)});
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(stmt_, c));
          break;
        case SQLITE_NULL:
          values.emplace_back(nullptr);
          break;
        default: {  // text, and a blob as its bytes
          // SQLite returns a null pointer for an empty blob, and the "" stands in for it with
          // length 0.
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
          values.emplace_back(std::string(
              bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))));
        }
      }
    }
    rows.emplace_back(columns, std::move(values));
  }
}

void run_script(sqlite3* conn, const char* script) {
  // Execution stops at the first failing statement; sqlite3_exec does not itself undo those before
  // it.
  if (sqlite3_exec(conn, script, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw DatabaseError::from(conn);
}

}  // namespace zorvex
