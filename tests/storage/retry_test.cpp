/*
 * Checks how Database behaves when a write fails, against a real SQLite file. One connection holds
 * the write lock while the Database under test tries to write, and a fake clock records the pauses
 * between attempts instead of sleeping, so the waits can be compared exactly. Each locking test
 * builds the Database, turns off SQLite's own wait and only then takes the lock.
 */
#include "database_fixture.h"
#include "storage/database.h"
#include "support/manual_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Records the pauses without sleeping and lets the test act while the database "waits".
class PausingClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    pauses.push_back(duration);
    // Runs on the thread that is pausing, so whatever the callback changes is in place before the
    // next attempt.
    if (on_pause) on_pause();
  }
  std::vector<std::chrono::milliseconds> pauses;
  std::function<void()> on_pause;
};

// Another process's connection holding the write lock.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path) {
    sqlite3_open(path.c_str(), &conn_);
    EXPECT_EQ(sqlite3_exec(conn_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~LockHolder() {
    release();
    sqlite3_close(conn_);
  }
  // The destructor calls this again after a test has; the second ROLLBACK finds no transaction and
  // its error is ignored.
  void release() { sqlite3_exec(conn_, "ROLLBACK", nullptr, nullptr, nullptr); }

 private:
  sqlite3* conn_ = nullptr;
};

class RetryTest : public testing::DatabaseTest {
 protected:
  // SQLite's own wait of 5000 ms per attempt is not what is under test here.
  void without_busy_wait() {
    // The timeout belongs to a connection, not to the file, so it is set on the pool's own.
    sqlite3_busy_timeout(ConnectionPool::for_path(db_path).get_conn(), 0);
  }
};

TEST_F(RetryTest, LockedWriteGivesUpAfterThreeAttemptsAndTwoPauses) {
  PausingClock clock;
  Database db(db_path, clock);
  without_busy_wait();
  LockHolder lock(db_path);

  try {
    db.set_setting("theme", "light");
    FAIL() << "the locked write reported success";
  } catch (const DatabaseError& error) {
    EXPECT_THAT(error.what(), HasSubstr("locked"));
  }
  // Attempt, 100 ms, attempt, 200 ms, attempt, then the throw: no pause follows the last failure.
  EXPECT_THAT(clock.pauses, ElementsAre(100ms, 200ms));

  // The favourite star does not retry at all.
  EXPECT_THROW(db.toggle_favorite("g1"), DatabaseError);
  EXPECT_THAT(clock.pauses, ElementsAre(100ms, 200ms));

  lock.release();
  // Neither failed write may leave a trace.
  EXPECT_EQ(db.get_setting("theme"), "dark");
  EXPECT_FALSE(db.is_favorite("g1"));
}

TEST_F(RetryTest, LockReleasedDuringThePauseLetsTheWriteThrough) {
  PausingClock clock;
  Database db(db_path, clock);
  without_busy_wait();
  LockHolder lock(db_path);
  clock.on_pause = [&] { lock.release(); };

  db.add_playtime("g1", 5);
  EXPECT_THAT(clock.pauses, ElementsAre(100ms));
  EXPECT_EQ(db.get_playtime("g1"), 5);
}

TEST_F(RetryTest, OtherErrorsThrowAtOnce) {
  testing::ManualClock clock;
  Database db(db_path, clock);
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT * FROM no_such_table", "no such table: no_such_table"},
      {"SELEC 1", "syntax error"},
      {"INSERT INTO notified_messages (notification_type) VALUES ('new_game')",
       "NOT NULL constraint failed: notified_messages.unique_key"},
  };
  for (const auto& [query, message] : cases) {
    try {
      db._execute(query, {}, true);
      // Unlike FAIL(), this does not return, so the remaining cases still run.
      ADD_FAILURE() << query << " reported success";
    } catch (const DatabaseError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message));
    }
  }
  // One clock serves all the cases, so a pause in any of them shows here.
  EXPECT_THAT(clock.sleeps(), IsEmpty());
}

}  // namespace
}  // namespace zorvex
