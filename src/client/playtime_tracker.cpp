/*
 * Keeps one session per game id and adds its whole minutes to the database from two places: the
 * loop's pass and end_session. Both work out the minutes not yet in stored_minutes under lock_,
 * then write with the lock released, so a slow database does not block the other callers. A
 * session leaves the map when it ends, and its serial tells it from a later one of the same game.
 */
#include "client/playtime_tracker.h"

#include "core/console.h"
#include "storage/database.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace zorvex {

PlaytimeTracker::PlaytimeTracker(Database& db) : PlaytimeTracker(db, Options{}) {}

PlaytimeTracker::PlaytimeTracker(Database& db, Options options)
    : db_(db), options_(std::move(options)) {
  // loop_ is the last member, so everything its callback uses is already built when it starts.
  if (options_.start_loop)
    loop_.start(options_.check_interval, [this] { _save_completed_minutes(); });
}

// Stops the loop only; open sessions are ended by stop().
PlaytimeTracker::~PlaytimeTracker() { loop_.stop(); }

void PlaytimeTracker::start_session(const std::string& game_id) {
  {
    std::lock_guard lock(lock_);
    // A second start of a running game keeps the first session and its time.
    if (active_sessions_.contains(game_id)) return;
    active_sessions_.emplace(game_id, Session{.started_at = options_.clock->now(),
                                              .started = options_.clock->monotonic_now(),
                                              .stored_minutes = 0,
                                              .serial = next_serial_++});
  }
  console::print("▶️ Rozpoczęto sesję: {}", game_id);
}

std::optional<PlaytimeTracker::EndedSession> PlaytimeTracker::end_session(
    const std::string& game_id) {
  std::int64_t minutes = 0;
  std::int64_t unstored = 0;
  {
    std::lock_guard lock(lock_);
    const auto found = active_sessions_.find(game_id);
    if (found == active_sessions_.end()) return std::nullopt;
    // A session of 40 seconds counts as 1 minute. One of 130 seconds with 2 minutes already stored
    // leaves nothing to write, and the error stays empty.
    minutes = std::max<std::int64_t>(1, whole_minutes(found->second));
    unstored = minutes - found->second.stored_minutes;
    active_sessions_.erase(found);
  }
  EndedSession ended{.minutes = minutes, .error = {}};
  if (unstored > 0) ended.error = store(game_id, unstored);
  console::print("⏹️ Zakończono sesję: {} ({} min)", game_id, minutes);
  return ended;
}

std::map<std::string, std::chrono::system_clock::time_point>
PlaytimeTracker::get_active_sessions() const {
  std::lock_guard lock(lock_);
  std::map<std::string, std::chrono::system_clock::time_point> sessions;
  for (const auto& [game_id, session] : active_sessions_) sessions.emplace(game_id, session.started_at);
  return sessions;
}

std::optional<double> PlaytimeTracker::get_session_duration(const std::string& game_id) const {
  std::lock_guard lock(lock_);
  const auto found = active_sessions_.find(game_id);
  if (found == active_sessions_.end()) return std::nullopt;
  // 95 seconds are 1.583 minutes, answered as 1.6.
  const std::chrono::duration<double, std::ratio<60>> elapsed =
      options_.clock->monotonic_now() - found->second.started;
  return std::round(elapsed.count() * 10.0) / 10.0;
}

void PlaytimeTracker::stop() {
  loop_.stop();
  std::vector<std::string> game_ids;
  {
    std::lock_guard lock(lock_);
    // The ids are copied out first because end_session takes lock_ itself and erases from this
    // map.
    for (const auto& entry : active_sessions_) game_ids.push_back(entry.first);
  }
  for (const std::string& game_id : game_ids) end_session(game_id);
}

std::size_t PlaytimeTracker::active_count() const {
  std::lock_guard lock(lock_);
  return active_sessions_.size();
}

void PlaytimeTracker::_save_completed_minutes() {
  struct Due {
    std::string game_id;
    std::uint64_t serial;
    std::int64_t minutes;
  };
  std::vector<Due> due;
  {
    std::lock_guard lock(lock_);
    for (auto& [game_id, session] : active_sessions_) {
      const std::int64_t completed = whole_minutes(session);
      if (completed <= session.stored_minutes) continue;
      // With 5 minutes completed and 3 stored, 2 are due. They are marked as stored before the
      // write, so an end_session that comes in between does not add them again.
      due.push_back({game_id, session.serial, completed - session.stored_minutes});
      session.stored_minutes = completed;
    }
  }
  for (const Due& item : due) {
    if (store(item.game_id, item.minutes).empty()) continue;
    // Not stored after all: a later pass or the session's end tries these minutes again.
    std::lock_guard lock(lock_);
    const auto found = active_sessions_.find(item.game_id);
    // The game may have been ended and started again during the write; the serial keeps the new
    // session's count from being lowered for the old one.
    if (found != active_sessions_.end() && found->second.serial == item.serial)
      found->second.stored_minutes -= item.minutes;
  }
}

std::int64_t PlaytimeTracker::whole_minutes(const Session& session) const {
  const auto elapsed = options_.clock->monotonic_now() - session.started;
  // The cast drops the unfinished minute: 119 seconds give 1.
  return std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
}

std::string PlaytimeTracker::store(const std::string& game_id, std::int64_t minutes) {
  try {
    db_.add_playtime(game_id, minutes);
    return {};
  } catch (const std::exception& error) {
    console::print("⚠️ Błąd zapisu czasu dla {}: {}", game_id, error.what());
    return error.what();
  }
}

}  // namespace zorvex
