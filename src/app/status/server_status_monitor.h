#pragma once

#include "app/status/status_text.h"
#include "core/stoppable_loop.h"
#include "core/task_group.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace zorvex {

class GamesAPI;

// The server's state for the status bar: one fresh probe on demand, and a periodic check that
// runs until it is stopped, with or without a signed-in user, so that a launcher started
// without the server, or continued offline, notices it coming back. The probes run off the UI
// thread; their lines are posted to the UI thread for `show`, guarded by the owner, so a line
// for a window that has gone is dropped.
class ServerStatusMonitor {
 public:
  static constexpr std::chrono::seconds STATUS_INTERVAL{30};

  using Show = std::function<void(const StatusText& line)>;

  struct Options {
    std::chrono::milliseconds interval = STATUS_INTERVAL;
    // Called on the monitor's thread when a periodic check finds the server answering after a
    // probe or check that found it gone.
    std::function<void()> on_back_online;
  };

  ServerStatusMonitor(GamesAPI& games_api, Options options);
  ~ServerStatusMonitor();
  ServerStatusMonitor(const ServerStatusMonitor&) = delete;
  ServerStatusMonitor& operator=(const ServerStatusMonitor&) = delete;

  // A fresh probe (forgetting the catalogue client's memory of the last one).
  void refresh_server_status(std::weak_ptr<const void> owner, Show show);
  // (Re)starts the periodic check; a check already running is replaced.
  void start_status_monitoring(std::weak_ptr<const void> owner, Show show);
  void stop();

 private:
  // Remembers what the last probe or check found; true when that is a return.
  bool came_back(bool online);

  GamesAPI& games_api_;
  Options options_;
  enum class Seen { unknown, offline, online };
  std::atomic<Seen> last_seen_ = Seen::unknown;
  TaskGroup probes_;
  StoppableLoop loop_;
};

}  // namespace zorvex
