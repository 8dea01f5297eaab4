#pragma once

#include "app/exit/exit_countdown_dialog.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace zorvex {

// The guarded exit: every request to close the launcher (the window's close button, Ctrl+Q)
// comes here. The self-updater may take the request over; otherwise the exit countdown runs
// and, unless the user cancels it, the regular shutdown follows.
class ExitController {
 public:
  // Runs `proceed` when the exit may go on; otherwise it has taken the exit over (an update
  // scheduled for the exit, or one found just now) and the launcher stays open. It may answer
  // later, from the UI thread.
  using UpdateGuard = std::function<void(std::function<void()> proceed)>;
  // Answers whether the launcher may close while work of its own runs (a game update): false
  // keeps it open.
  using WorkGuard = std::function<bool()>;

  ExitController(QWidget* window, std::function<void()> shutdown);

  void set_update_guard(UpdateGuard guard) { update_guard_ = std::move(guard); }
  void set_work_guard(WorkGuard guard) { work_guard_ = std::move(guard); }

  void confirm_exit();
  // What follows the update guard: the question about running work, then the countdown.
  void _continue_exit();
  // Opens the countdown, or raises the one already open.
  void _show_exit_countdown();

  ExitCountdownDialog* countdown() const { return countdown_; }

 private:
  QWidget* window_;
  std::function<void()> shutdown_;
  UpdateGuard update_guard_;
  WorkGuard work_guard_;
  QPointer<ExitCountdownDialog> countdown_;
};

}  // namespace zorvex
