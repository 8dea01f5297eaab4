/*
 * Keeps one process-wide table from game id to the function that ends that game's update. A claim
 * enters a game, a release takes it out, and the queries and cancel_all read the table, each under
 * the same mutex.
 */
#include "updates/running_updates.h"

namespace zorvex {

RunningUpdates& RunningUpdates::instance() {
  // Allocated once and not deleted, so a worker that releases its claim during process exit still
  // finds the table.
  static RunningUpdates* const running = new RunningUpdates();
  return *running;
}

bool RunningUpdates::claim(const std::string& game_id, std::function<void()> cancel) {
  std::lock_guard lock(mutex_);
  // emplace leaves an existing entry untouched: a second claim for the same game returns false and
  // the first claim's cancel stays in place.
  return running_.emplace(game_id, std::move(cancel)).second;
}

void RunningUpdates::release(const std::string& game_id) {
  std::lock_guard lock(mutex_);
  running_.erase(game_id);
}

bool RunningUpdates::any() const {
  std::lock_guard lock(mutex_);
  return !running_.empty();
}

bool RunningUpdates::is_running(const std::string& game_id) const {
  std::lock_guard lock(mutex_);
  return running_.contains(game_id);
}

std::vector<std::string> RunningUpdates::games() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> games;
  for (const auto& [game_id, cancel] : running_) games.push_back(game_id);
  return games;
}

void RunningUpdates::cancel_all() {
  std::vector<std::function<void()>> cancels;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [game_id, cancel] : running_) cancels.push_back(cancel);
  }
  // Outside the lock: a cancel may end its update, which releases its claim here.
  for (const auto& cancel : cancels)
    if (cancel) cancel();
}

}  // namespace zorvex
