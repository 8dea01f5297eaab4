#pragma once

#include "app/notifications/notification_poller_host.h"
#include "core/task_group.h"
#include "social/http_notification_manager.h"

#include <functional>
#include <memory>

namespace zorvex {

// Starts and stops the window's notification poller. A stopped poller finishes its last save
// on its own thread and is let go off the UI thread, so neither a logout nor unticking the
// setting waits for the server.
class NotificationPollerControl {
 public:
  using Make = std::function<std::shared_ptr<HTTPNotificationManager>(NotificationHost& host,
                                                                      std::weak_ptr<const void> guard)>;

  NotificationPollerControl(NotificationPollerHost::Parts parts, Make make)
      : host_(std::move(parts)), make_(std::move(make)) {}
  ~NotificationPollerControl();
  NotificationPollerControl(const NotificationPollerControl&) = delete;
  NotificationPollerControl& operator=(const NotificationPollerControl&) = delete;

  bool available() const { return static_cast<bool>(make_); }
  bool running() const { return poller_ != nullptr; }
  void start();
  void stop();
  HTTPNotificationManager* poller() const { return poller_.get(); }

 private:
  NotificationPollerHost host_;
  Make make_;
  std::shared_ptr<const void> alive_ = std::make_shared<char>();
  std::shared_ptr<HTTPNotificationManager> poller_;
  TaskGroup retiring_;  // joins the stopped pollers' last saves
};

}  // namespace zorvex
