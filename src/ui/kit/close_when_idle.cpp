/*
 * Counts a window's running workers and schedules its deletion once it is closed and the count is
 * zero.
 */
#include "ui/kit/close_when_idle.h"

#include <QObject>

namespace zorvex::ui {

void CloseWhenIdle::task_finished() {
  --running_;
  delete_if_idle();
}

bool CloseWhenIdle::close() {
  if (closed_) return false;
  closed_ = true;
  delete_if_idle();
  return true;
}

// Both events that can complete the condition call this, so their order does not matter.
void CloseWhenIdle::delete_if_idle() {
  if (closed_ && running_ == 0) window_.deleteLater();
}

}  // namespace zorvex::ui
