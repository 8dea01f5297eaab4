/*
 * Turns server probes into status lines and tracks whether the server has come back. Single probes
 * and the periodic loop share `last_seen_`. The closures they post hold copies of `show` and the
 * line, so showing a line does not need the monitor.
 */
#include "app/status/server_status_monitor.h"

#include "client/games_api.h"
#include "core/dispatcher.h"

namespace zorvex {

ServerStatusMonitor::ServerStatusMonitor(GamesAPI& games_api, Options options)
    : games_api_(games_api), options_(std::move(options)) {}

ServerStatusMonitor::~ServerStatusMonitor() { stop(); }

// The exchange stores the new state and reads the old one in a single step. Offline then online is
// a return; unknown then online is not.
bool ServerStatusMonitor::came_back(bool online) {
  return last_seen_.exchange(online ? Seen::online : Seen::offline) == Seen::offline && online;
}

void ServerStatusMonitor::refresh_server_status(std::weak_ptr<const void> owner, Show show) {
  probes_.spawn([this, owner = std::move(owner), show = std::move(show)] {
    const bool online = games_api_.force_reconnect();
    came_back(online);
    const StatusText line = probe_status_text(online, games_api_.server_ready());
    ui::post(owner, [show, line] { show(line); });
  });
}

void ServerStatusMonitor::start_status_monitoring(std::weak_ptr<const void> owner, Show show) {
  loop_.stop();
  loop_.start(options_.interval, [this, owner = std::move(owner), show = std::move(show)] {
    const bool online = games_api_.check_server_online().first;
    if (came_back(online) && options_.on_back_online) options_.on_back_online();
    const StatusText line = monitor_status_text(games_api_.server_ready());
    ui::post(owner, [show, line] { show(line); });
  });
}

// Both kinds of work capture `this`, so the destructor comes through here before the members go.
void ServerStatusMonitor::stop() {
  loop_.stop();
  probes_.wait();
}

}  // namespace zorvex
