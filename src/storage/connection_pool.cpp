#include "storage/connection_pool.h"

#include "storage/database_error.h"
#include "storage/statement.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zorvex {
namespace {

// Applied in this order to every new connection.
const std::string& connection_pragmas() {
  static const std::string pragmas = fmt::format(
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=NORMAL;"
      "PRAGMA cache_size=-8000;"
      "PRAGMA temp_store=MEMORY;"
      "PRAGMA mmap_size=268435456;"
      "PRAGMA busy_timeout={};"
      "PRAGMA foreign_keys=ON;",
      ConnectionPool::BUSY_TIMEOUT_MS);
  return pragmas;
}

// The calling thread's connections, one per pool, closed when the thread ends.
struct ThreadConnections {
  std::unordered_map<const ConnectionPool*, sqlite3*> by_pool;
  ~ThreadConnections() {
    for (const auto& [pool, conn] : by_pool) sqlite3_close_v2(conn);
  }
};

thread_local ThreadConnections thread_connections;

}  // namespace

ConnectionPool& ConnectionPool::for_path(const std::filesystem::path& db_path) {
  static std::mutex mutex;
  // Never destroyed: daemon threads may still reach a pool while the process ends.
  static auto* pools = new std::map<std::filesystem::path, ConnectionPool*>();
  std::error_code ignored;
  std::filesystem::path key = std::filesystem::absolute(db_path, ignored).lexically_normal();
  if (key.empty()) key = db_path;
  std::lock_guard lock(mutex);
  ConnectionPool*& pool = (*pools)[key];
  if (!pool) pool = new ConnectionPool(key);
  return *pool;
}

ConnectionPool::ConnectionPool(std::filesystem::path path) : path_(std::move(path)) {}

sqlite3* ConnectionPool::get_conn() {
  sqlite3*& conn = thread_connections.by_pool[this];
  if (!conn) conn = _open();
  return conn;
}

void ConnectionPool::close_all() {
  const auto found = thread_connections.by_pool.find(this);
  if (found == thread_connections.by_pool.end()) return;
  sqlite3_close_v2(found->second);
  thread_connections.by_pool.erase(found);
}

sqlite3* ConnectionPool::_open() const {
  sqlite3* conn = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (const int opened = sqlite3_open_v2(path_.c_str(), &conn, flags, nullptr); opened != SQLITE_OK) {
    const DatabaseError failure =
        conn ? DatabaseError(fmt::format("{}: {}", sqlite3_errmsg(conn), path_.string()),
                             sqlite3_extended_errcode(conn), sqlite3_system_errno(conn))
             : DatabaseError(fmt::format("out of memory: {}", path_.string()), opened);
    sqlite3_close_v2(conn);
    throw failure;
  }
  // Switching to WAL takes a lock; without a busy handler already in place, two threads opening
  // their first connections together would see "locked" at once instead of waiting.
  sqlite3_busy_timeout(conn, BUSY_TIMEOUT_MS);
  try {
    run_script(conn, connection_pragmas().c_str());
  } catch (...) {
    sqlite3_close_v2(conn);
    throw;
  }
  return conn;
}

}  // namespace zorvex
