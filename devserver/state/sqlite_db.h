#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace zorvex::devserver {

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

// The server's state file: one connection shared by the request threads, one statement at a
// time. Each area of the server creates its own tables through execute_script().
class SqliteDb {
 public:
  explicit SqliteDb(const std::filesystem::path& file);  // throws SqliteError
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void execute_script(std::string_view sql);

  struct Change {
    std::int64_t rows = 0;     // rows inserted, updated or deleted
    std::int64_t last_id = 0;  // rowid of the last insert
    bool constraint_failed = false;  // a UNIQUE or PRIMARY KEY refused the row; nothing changed
  };
  Change run(std::string_view sql, const std::vector<SqlValue>& params = {});
  std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params = {});

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

// Readers for a column of a row; a NULL reads as the fallback.
std::int64_t as_int(const SqlValue& value, std::int64_t fallback = 0);
std::string as_text(const SqlValue& value, const std::string& fallback = {});
bool is_null(const SqlValue& value);

}  // namespace zorvex::devserver
