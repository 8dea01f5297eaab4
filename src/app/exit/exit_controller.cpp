/*
 * Leads an exit request through the update guard, then the work guard, to the countdown dialog,
 * which receives the shutdown callback. An unset guard is skipped. While a countdown is open,
 * further requests bypass both guards and raise it.
 */
#include "app/exit/exit_controller.h"

#include "app/exit/exit_countdown_dialog.h"

namespace zorvex {

ExitController::ExitController(QWidget* window, std::function<void()> shutdown)
    : window_(window), shutdown_(std::move(shutdown)) {}

void ExitController::confirm_exit() {
  if (countdown_) return _show_exit_countdown();
  if (!update_guard_) return _continue_exit();
  update_guard_([this] { _continue_exit(); });
}

void ExitController::_continue_exit() {
  // The update guard may answer late, after another request has opened the countdown; the work
  // guard is then not asked again.
  if (countdown_) return _show_exit_countdown();
  if (work_guard_ && !work_guard_()) return;
  _show_exit_countdown();
}

void ExitController::_show_exit_countdown() {
  if (countdown_) {
    countdown_->raise();
    countdown_->activateWindow();
    return;
  }
  countdown_ = new ExitCountdownDialog(window_, shutdown_);
  countdown_->show();
}

}  // namespace zorvex
