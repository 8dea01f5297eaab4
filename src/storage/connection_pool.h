#pragma once

#include <filesystem>

struct sqlite3;

namespace zorvex {

// One pool per database file, a process-wide single instance per file (the launcher has one
// file, launcher.db). Each thread gets its own connection, opened on its first get_conn() with
// the launcher's pragmas (WAL, synchronous NORMAL, 8000 KiB cache, memory temp store, 256 MiB
// mmap, busy timeout 5000 ms, foreign keys on), kept until the thread ends. A connection is
// opened serialized, so it may also be used from other threads.
class ConnectionPool {
 public:
  static constexpr int BUSY_TIMEOUT_MS = 5000;

  // Throws DatabaseError when the file cannot be opened.
  static ConnectionPool& for_path(const std::filesystem::path& db_path);

  sqlite3* get_conn();
  // Closes this thread's connection only; its next get_conn() opens a new one.
  void close_all();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ConnectionPool(std::filesystem::path path);
  sqlite3* _open() const;

  std::filesystem::path path_;
};

}  // namespace zorvex
