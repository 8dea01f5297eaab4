#include "database_fixture.h"
#include "storage/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zorvex {
namespace {

using ConnectionPoolTest = testing::DatabaseTest;

TEST_F(ConnectionPoolTest, OneConnectionPerThreadHoweverManyDatabases) {
  Database first(db_path);
  Database second(db_path);
  ConnectionPool& pool = ConnectionPool::for_path(db_path);
  // Another spelling of the same path must lead to the same pool, or one thread could hold two
  // connections to one file.
  EXPECT_EQ(&pool, &ConnectionPool::for_path(dir / "." / "launcher.db"));
  EXPECT_NE(&pool, &ConnectionPool::for_path(dir / "other.db"));

  sqlite3* mine = pool.get_conn();
  EXPECT_EQ(mine, pool.get_conn());

  sqlite3* theirs = nullptr;
  std::thread([&] {
    theirs = pool.get_conn();
    Database on_worker(db_path);
    on_worker.set_setting("theme", "light");
    EXPECT_EQ(theirs, pool.get_conn());
  }).join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(first.get_setting("theme"), "light");  // the worker's write is visible here
}

TEST_F(ConnectionPoolTest, NewConnectionCarriesThePragmas) {
  Database db(db_path);
  struct Case {
    const char* pragma;
    const char* column;
    const char* expected;
  };
  // Values are compared as text. A negative cache_size counts KiB instead of pages, and 268435456
  // is 256 * 1024 * 1024 bytes.
  const Case cases[] = {
      {"journal_mode", "journal_mode", "wal"}, {"synchronous", "synchronous", "1"},
      {"cache_size", "cache_size", "-8000"},   {"temp_store", "temp_store", "2"},
      {"mmap_size", "mmap_size", "268435456"}, {"busy_timeout", "timeout", "5000"},
      {"foreign_keys", "foreign_keys", "1"},
  };
  auto check_all = [&] {
    for (const Case& c : cases) {
      const auto rows = db._execute(std::string("PRAGMA ") + c.pragma).rows;
      ASSERT_EQ(rows.size(), 1u) << c.pragma;
      EXPECT_EQ(rows.front().text(c.column), c.expected) << c.pragma;
    }
  };
  check_all();

  // After close_all this thread gets a fresh connection, set up the same way.
  ConnectionPool& pool = ConnectionPool::for_path(db_path);
  // Marks the old connection: if close_all left it in use, the second check would read a
  // busy_timeout of 0 instead of 5000.
  sqlite3_busy_timeout(pool.get_conn(), 0);
  pool.close_all();
  check_all();
}

// Switching a new file to WAL takes a lock: the first connections of several threads must wait
// for each other rather than fail.
TEST_F(ConnectionPoolTest, ThreadsOpeningANewFileTogetherAllSucceed) {
  for (int round = 0; round < 3; ++round) {
    const auto path = dir / ("fresh" + std::to_string(round) + ".db");
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        // An exception leaving a thread function would end the whole process, so it is turned into
        // a test failure here.
        try {
          Database(path).add_playtime("g1", 1);
        } catch (const DatabaseError& error) {
          ++failures;
          ADD_FAILURE() << error.what();
        }
      });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Eight threads each add one minute, so 8 also shows that no write was lost.
    EXPECT_EQ(Database(path).get_playtime("g1"), 8);
    ConnectionPool::for_path(path).close_all();
  }
}

TEST_F(ConnectionPoolTest, UnopenableFileThrows) {
  EXPECT_THROW(ConnectionPool::for_path(dir / "missing-folder" / "launcher.db").get_conn(),
               DatabaseError);
  EXPECT_THROW(Database(dir / "missing-folder" / "launcher.db"), DatabaseError);
}

}  // namespace
}  // namespace zorvex
