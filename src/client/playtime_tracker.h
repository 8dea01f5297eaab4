#pragma once

#include "core/clock.h"
#include "core/stoppable_loop.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

class Database;

// Times the play sessions of launched games and adds their minutes to the games' stored
// playtime. Every minute is stored exactly once: the background loop stores each whole minute a
// running session completes (so a launcher that dies mid-session loses at most the minute under
// way), and end_session stores only what the loop has not, while still answering with the
// session's whole length. Sessions are timed on the clock's monotonic time, which on this
// platform stands still while the machine sleeps: a game left open over a suspend does not
// collect the night as playtime.
//
// start_session and end_session come from the UI thread, the loop runs on its own; the minutes to
// store are decided under the lock, so a tick and an end never both store one minute.
class PlaytimeTracker {
 public:
  static constexpr std::chrono::seconds SAVE_INTERVAL_SECONDS{60};
  static constexpr std::chrono::seconds SESSION_CHECK_INTERVAL{10};

  struct Options {
    Clock* clock = &real_clock();
    std::chrono::milliseconds check_interval = SESSION_CHECK_INTERVAL;
    bool start_loop = true;
  };

  // What end_session answers for a game that had a session.
  struct EndedSession {
    std::int64_t minutes = 0;  // the session's whole minutes, at least 1
    std::string error;         // why the last minutes could not be stored; empty when they were
  };

  explicit PlaytimeTracker(Database& db);
  PlaytimeTracker(Database& db, Options options);
  ~PlaytimeTracker();
  PlaytimeTracker(const PlaytimeTracker&) = delete;
  PlaytimeTracker& operator=(const PlaytimeTracker&) = delete;

  void start_session(const std::string& game_id);
  std::optional<EndedSession> end_session(const std::string& game_id);
  // Game id to the wall-clock time its session started.
  std::map<std::string, std::chrono::system_clock::time_point> get_active_sessions() const;
  // Minutes since the session started, to one decimal.
  std::optional<double> get_session_duration(const std::string& game_id) const;
  // Ends the loop, then every session as end_session does.
  void stop();

  bool is_tracking() const { return loop_.running(); }
  std::size_t active_count() const;

  // One pass of the loop: stores the whole minutes that sessions completed since the last pass.
  void _save_completed_minutes();

 private:
  struct Session {
    std::chrono::system_clock::time_point started_at;
    std::chrono::steady_clock::time_point started;
    std::int64_t stored_minutes = 0;  // minutes of this session already added to the database
    std::uint64_t serial = 0;         // tells a restarted session of the same game from this one
  };

  std::int64_t whole_minutes(const Session& session) const;
  // The database's words for a failed write, after its console line.
  std::string store(const std::string& game_id, std::int64_t minutes);

  Database& db_;
  Options options_;
  mutable std::mutex lock_;
  std::map<std::string, Session> active_sessions_;
  std::uint64_t next_serial_ = 0;
  StoppableLoop loop_;  // last: stopped before the sessions it reads go
};

}  // namespace zorvex
