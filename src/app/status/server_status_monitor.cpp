#include "app/status/server_status_monitor.h"

#include "client/games_api.h"
#include "core/dispatcher.h"

namespace zorvex {

ServerStatusMonitor::ServerStatusMonitor(GamesAPI& games_api, std::function<bool()> signed_in,
                                         Options options)
    : games_api_(games_api), signed_in_(std::move(signed_in)), options_(options) {}

ServerStatusMonitor::~ServerStatusMonitor() { stop(); }

void ServerStatusMonitor::refresh_server_status(std::weak_ptr<const void> owner, Show show) {
  probes_.spawn([this, owner = std::move(owner), show = std::move(show)] {
    const bool online = games_api_.force_reconnect();
    const StatusText line = probe_status_text(online, games_api_.server_ready());
    ui::post(owner, [show, line] { show(line); });
  });
}

void ServerStatusMonitor::start_status_monitoring(std::weak_ptr<const void> owner, Show show) {
  loop_.stop();
  loop_.start(options_.interval, [this, owner = std::move(owner), show = std::move(show)] {
    if (!signed_in_()) return;
    games_api_.check_server_online();
    const StatusText line = monitor_status_text(games_api_.server_ready());
    ui::post(owner, [show, line] { show(line); });
  });
}

void ServerStatusMonitor::stop() {
  loop_.stop();
  probes_.wait();
}

}  // namespace zorvex
