#pragma once

#include "storage/db_row.h"

#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zorvex {

// One prepared statement on one connection, finalized when it goes. Every failure throws
// DatabaseError with SQLite's message.
class Statement {
 public:
  Statement(sqlite3* conn, std::string_view query, const std::vector<DbValue>& params = {});
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Steps to the end; the rows are kept only when asked for.
  std::vector<DbRow> run(bool fetch = true);

 private:
  [[noreturn]] void fail() const;
  void bind(int index, const DbValue& value);

  sqlite3* conn_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs a script of several statements with no parameters (the schema).
void run_script(sqlite3* conn, const char* script);

}  // namespace zorvex
