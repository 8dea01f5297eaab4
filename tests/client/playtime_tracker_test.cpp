/*
 * Drives a PlaytimeTracker against a Database in a temporary directory, on a clock that moves only
 * when a test moves it. Most tests leave the background loop off and call _save_completed_minutes
 * themselves, so a pass happens exactly where the test puts it; the last two run the real loop. A
 * session's minutes may reach the database through passes, through end_session or through both, so
 * the tests compare get_playtime with what end_session answered to show that no minute is lost or
 * stored twice.
 */
#include "client/playtime_tracker.h"
#include "storage/database.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleCapture;

class PlaytimeTrackerTest : public ::testing::Test {
 protected:
  // The two tests that need the loop start from these options too and only turn start_loop back
  // on, so they still run on the fixture's clock.
  PlaytimeTracker::Options manual() {
    PlaytimeTracker::Options options;
    options.clock = &clock_;
    options.start_loop = false;
    return options;
  }

  // The order matters: db_ is built from dir_ and clock_, and members go in reverse order, so the
  // database is gone before its directory and clock are.
  testing::TempDir dir_;
  testing::ManualClock clock_;
  Database db_{dir_ / "launcher.db", clock_};
};

TEST_F(PlaytimeTrackerTest, SessionLengthIsWholeMinutesAndAtLeastOne) {
  struct Case {
    std::chrono::milliseconds length;
    std::int64_t minutes;
  };
  // The length is cut down to whole minutes, then raised to at least 1: 2 min 59 s gives 2, 61 min
  // 59 s gives 61, and a session of no length at all gives 1.
  const Case cases[] = {{0s, 1}, {20s, 1}, {30s, 1}, {59s, 1}, {2min + 59s, 2},
                        {61min + 59s, 61}, {2min + 10s, 2}};
  int n = 0;
  for (const Case& c : cases) {
    PlaytimeTracker tracker(db_, manual());
    // Stored minutes add up per game, so a new id for each case keeps the total equal to this one
    // session.
    const std::string game = "g" + std::to_string(n++);
    tracker.start_session(game);
    clock_.advance(c.length);
    const auto ended = tracker.end_session(game);
    ASSERT_TRUE(ended) << game;
    EXPECT_EQ(ended->minutes, c.minutes) << c.length.count();
    EXPECT_TRUE(ended->error.empty());
    EXPECT_EQ(db_.get_playtime(game), c.minutes) << c.length.count();
  }
}

TEST_F(PlaytimeTrackerTest, StartingTwiceKeepsTheFirstStartAndEndingWithoutSessionDoesNothing) {
  ConsoleCapture console;
  PlaytimeTracker tracker(db_, manual());
  EXPECT_FALSE(tracker.end_session("g1"));
  EXPECT_FALSE(tracker.get_session_duration("g1"));

  tracker.start_session("g1");
  const auto first_start = tracker.get_active_sessions().at("g1");
  clock_.advance(90s);
  tracker.start_session("g1");
  EXPECT_EQ(tracker.get_active_sessions().at("g1"), first_start);
  EXPECT_EQ(tracker.active_count(), 1u);
  // 90 s since the first start is 90 / 60 = 1.5 minutes; a start moved by the second call would
  // give 0 here.
  EXPECT_EQ(tracker.get_session_duration("g1"), 1.5);

  EXPECT_EQ(tracker.end_session("g1")->minutes, 1);
  EXPECT_FALSE(tracker.end_session("g1"));
  EXPECT_EQ(db_.get_playtime("g1"), 1);
  EXPECT_EQ(tracker.active_count(), 0u);
  EXPECT_TRUE(console.contains("▶️ Rozpoczęto sesję: g1"));
  EXPECT_TRUE(console.contains("⏹️ Zakończono sesję: g1 (1 min)"));
}

TEST_F(PlaytimeTrackerTest, LoopAndEndTogetherCountEveryMinuteOnce) {
  PlaytimeTracker tracker(db_, manual());
  tracker.start_session("g1");
  for (int step = 0; step < 21; ++step) {  // 3.5 minutes in 10-second passes
    clock_.advance(10s);
    tracker._save_completed_minutes();
  }
  EXPECT_EQ(db_.get_playtime("g1"), 3);
  const auto ended = tracker.end_session("g1");
  // The answer covers the whole session, not just what was left to store: 210 s is 3 whole
  // minutes, the passes stored all 3, and the end adds nothing to the total.
  EXPECT_EQ(ended->minutes, 3);
  EXPECT_EQ(db_.get_playtime("g1"), 3);
  clock_.advance(5min);
  tracker._save_completed_minutes();
  EXPECT_EQ(db_.get_playtime("g1"), 3);

  // A short session that the loop saw nothing of still counts its one minute.
  tracker.start_session("g1");
  // Half a minute gives the pass nothing to store, so the minimum of one minute comes from
  // end_session and lifts the total from 3 to 4.
  clock_.advance(30s);
  tracker._save_completed_minutes();
  EXPECT_EQ(tracker.end_session("g1")->minutes, 1);
  EXPECT_EQ(db_.get_playtime("g1"), 4);
}

TEST_F(PlaytimeTrackerTest, LauncherEndingWithoutEndingTheSessionKeepsTheMinutesPlayed) {
  {
    PlaytimeTracker tracker(db_, manual());
    tracker.start_session("g1");
    clock_.advance(3min + 40s);
    tracker._save_completed_minutes();
  }  // gone without end_session, as in a crash
  EXPECT_EQ(db_.get_playtime("g1"), 3);
}

TEST_F(PlaytimeTrackerTest, TimeTheMachineSleptOrTheWallClockJumpedIsNotPlaytime) {
  PlaytimeTracker tracker(db_, manual());
  tracker.start_session("g1");
  clock_.advance(2min);
  // Suspended overnight: the wall clock moves on, the monotonic clock does not.
  clock_.set_wall_time(clock_.now() + 8h);
  tracker._save_completed_minutes();
  // The monotonic clock now stands 130 s after the start, hence 2 minutes; counting by the wall
  // clock would add 480 for the 8 hours.
  clock_.advance(10s);
  EXPECT_EQ(tracker.end_session("g1")->minutes, 2);
  EXPECT_EQ(db_.get_playtime("g1"), 2);
}

TEST_F(PlaytimeTrackerTest, MinutesTheDatabaseRefusedAreStoredByALaterPass) {
  ConsoleCapture console;
  PlaytimeTracker tracker(db_, manual());
  tracker.start_session("g1");
  clock_.advance(2min);
  // With its table renamed away, storing playtime fails while the database stays open; renaming it
  // back ends the failure.
  db_._execute("ALTER TABLE game_playtime RENAME TO away", {}, true, false);
  tracker._save_completed_minutes();
  EXPECT_TRUE(console.contains("⚠️ Błąd zapisu czasu dla g1: "));
  db_._execute("ALTER TABLE away RENAME TO game_playtime", {}, true, false);
  // The clock has not moved since the failed pass, so these 2 minutes are the refused ones. A
  // minute may count as stored only after its write succeeded, or they would be lost here.
  tracker._save_completed_minutes();
  EXPECT_EQ(db_.get_playtime("g1"), 2);

  // A failed end reports its reason and still answers with the session's minutes.
  clock_.advance(2min);
  db_._execute("ALTER TABLE game_playtime RENAME TO away", {}, true, false);
  const auto ended = tracker.end_session("g1");
  EXPECT_EQ(ended->minutes, 4);
  EXPECT_FALSE(ended->error.empty());
}

TEST_F(PlaytimeTrackerTest, StopEndsTheLoopAndEverySession) {
  PlaytimeTracker::Options options = manual();
  options.start_loop = true;
  options.check_interval = 1ms;
  PlaytimeTracker tracker(db_, options);
  EXPECT_TRUE(tracker.is_tracking());
  tracker.start_session("g1");
  tracker.start_session("g2");
  clock_.advance(90s);
  // Whether the loop or stop stores each game's minute depends on timing; 90 s must come to 1
  // either way.
  tracker.stop();
  EXPECT_FALSE(tracker.is_tracking());
  EXPECT_EQ(tracker.active_count(), 0u);
  EXPECT_EQ(db_.get_playtime("g1"), 1);
  EXPECT_EQ(db_.get_playtime("g2"), 1);
}

// The loop stores minutes on its own thread while sessions run and end on this one: whatever the
// interleaving, the stored total is the sum of what the ends answered.
TEST_F(PlaytimeTrackerTest, RunningLoopNeverStoresAMinuteTwice) {
  PlaytimeTracker::Options options = manual();
  options.start_loop = true;
  options.check_interval = 1ms;
  PlaytimeTracker tracker(db_, options);
  std::int64_t answered = 0;
  for (int round = 0; round < 40; ++round) {
    tracker.start_session("g1");
    for (int step = 0; step < 5; ++step) {
      // The whole minutes after the five steps are 0, 1, 2, 3 and 3, so the loop has up to three
      // new minutes to store per round while the end may be storing the same ones.
      clock_.advance(47s);
      std::this_thread::yield();
    }
    answered += tracker.end_session("g1")->minutes;
  }
  tracker.stop();
  EXPECT_EQ(db_.get_playtime("g1"), answered);
  EXPECT_EQ(answered, 40 * 3);  // 235 s each
}

}  // namespace
}  // namespace zorvex
