#include "app/notifications/notification_poller_control.h"

namespace zorvex {

NotificationPollerControl::~NotificationPollerControl() {
  stop();
  retiring_.wait();
}

void NotificationPollerControl::start() {
  if (poller_ || !make_) return;
  poller_ = make_(host_, alive_);
}

void NotificationPollerControl::stop() {
  if (!poller_) return;
  poller_->stop();
  // Its thread sends the document once more; joining it is for a worker, not the window.
  retiring_.spawn([retired = std::move(poller_)]() mutable { retired.reset(); });
}

}  // namespace zorvex
