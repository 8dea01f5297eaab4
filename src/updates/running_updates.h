#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex {

// The game updates running anywhere in the process. Every update manager claims its game here
// before it starts, so two dialogs never update the same game at once, and the guarded exit
// can ask about, and end, what runs.
class RunningUpdates {
 public:
  static RunningUpdates& instance();

  // False when the game's update already runs. `cancel` ends it; it may be called from any
  // thread until the claim is released.
  bool claim(const std::string& game_id, std::function<void()> cancel);
  void release(const std::string& game_id);

  bool any() const;
  bool is_running(const std::string& game_id) const;
  std::vector<std::string> games() const;
  // Asks every running update to end; each still releases its claim when its worker ends.
  void cancel_all();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::function<void()>> running_;
};

}  // namespace zorvex
