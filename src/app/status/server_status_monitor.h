#pragma once

#include "app/status/status_text.h"
#include "core/stoppable_loop.h"
#include "core/task_group.h"

#include <chrono>
#include <functional>
#include <memory>

namespace zorvex {

class GamesAPI;

// The server's state for the status bar: one fresh probe on demand, and a periodic check that
// runs until it is stopped. The probes run off the UI thread; their lines are posted to the UI
// thread for `show`, guarded by the owner, so a line for a window that has gone is dropped.
class ServerStatusMonitor {
 public:
  static constexpr std::chrono::seconds STATUS_INTERVAL{30};

  using Show = std::function<void(const StatusText& line)>;

  struct Options {
    std::chrono::milliseconds interval = STATUS_INTERVAL;
  };

  // `signed_in` is asked before each periodic check: without a user there is no probe.
  ServerStatusMonitor(GamesAPI& games_api, std::function<bool()> signed_in,
                      Options options);
  ~ServerStatusMonitor();
  ServerStatusMonitor(const ServerStatusMonitor&) = delete;
  ServerStatusMonitor& operator=(const ServerStatusMonitor&) = delete;

  // A fresh probe (forgetting the catalogue client's memory of the last one).
  void refresh_server_status(std::weak_ptr<const void> owner, Show show);
  // (Re)starts the periodic check; a check already running is replaced.
  void start_status_monitoring(std::weak_ptr<const void> owner, Show show);
  void stop();

 private:
  GamesAPI& games_api_;
  std::function<bool()> signed_in_;
  Options options_;
  TaskGroup probes_;
  StoppableLoop loop_;
};

}  // namespace zorvex
