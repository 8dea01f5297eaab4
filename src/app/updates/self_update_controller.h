#pragma once

#include "app/updates/exit_update_dialog.h"
#include "app/updates/update_countdown_dialog.h"
#include "core/task_group.h"
#include "ui/kit/view_guard.h"
#include "updates/self_updater.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace zorvex {

// The main window's side of the launcher's own update: the check after the window is up, the
// update countdown, the update scheduled for the exit and the exit it guards, and running the
// updater. The checks and downloads run on workers; the dialogs live on the UI thread, which
// never waits for the network.
class SelfUpdateController {
 public:
  static constexpr int COUNTDOWN_DELAY_MS = 500;  // after the what's-new window

  struct Options {
    QWidget* window = nullptr;              // required: the dialogs' parent
    std::unique_ptr<SelfUpdater> updater;  // null: the launcher has no self-update
    // Whether a download or a game update runs: the countdown's end then schedules the update
    // for the exit instead of ending them.
    std::function<bool()> busy;
    // The what's-new window beside an update found at start (the what's-new windows'
    // check_and_show_whats_new).
    std::function<void()> show_whats_new_with_update;
    // The regular shutdown without its countdown; the event loop ends a second later.
    std::function<void()> stop_for_update;
  };

  explicit SelfUpdateController(Options options);
  ~SelfUpdateController();
  SelfUpdateController(const SelfUpdateController&) = delete;
  SelfUpdateController& operator=(const SelfUpdateController&) = delete;

  // The start-up check, on a worker: the updater script fetched when missing, then an update
  // scheduled for the exit or a new one found.
  void check_and_run_updater();
  // The exit's update guard: an update scheduled for the exit or found now takes the exit over;
  // otherwise `proceed` runs, after a check on a worker. A request while that check runs does
  // nothing.
  void guard_exit(std::function<void()> proceed);

  void _show_update_countdown();
  void _show_exit_update_dialog();
  void _force_update_now_tk();
  void _schedule_update_on_exit_tk();
  void _execute_update();

  UpdateCountdownDialog* update_countdown() const { return countdown_; }
  ExitUpdateDialog* exit_update_dialog() const { return exit_dialog_; }
  bool exit_check_running() const { return exit_check_running_; }
  bool updating() const { return updating_; }

 private:
  static bool raise(QWidget* dialog);

  Options options_;
  QPointer<UpdateCountdownDialog> countdown_;
  QPointer<ExitUpdateDialog> exit_dialog_;
  bool exit_check_running_ = false;
  bool updating_ = false;
  std::atomic<bool> stopping_{false};
  ui::ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
