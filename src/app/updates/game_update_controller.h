#pragma once

#include "core/task_group.h"
#include "ui/kit/view_guard.h"
#include "updates/game_update_manager.h"
#include "updates/update_info.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvex {

class Database;
class GameUpdateChecker;

namespace ui {
class GameCard;
class ViewHost;
}  // namespace ui

// The main window's side of game updates: the automatic check after the main interface is
// shown, the manual check with its progress in the status bar, the notifications and pop-ups of
// what a check found, the update dialogs and the question the exit asks while an update runs.
// The window keeps the operations under their own names and forwards them here. UI thread only;
// the checks run on workers and post their answers back.
class GameUpdateController {
 public:
  static constexpr std::chrono::milliseconds AUTO_UPDATE_DELAY{2000};

  // Shows a notification's pop-up and marks its row read, leaving the badge to the caller.
  using ShowPopup = std::function<void(const QString& title, const QString& message,
                                       std::optional<std::int64_t> notif_id,
                                       std::function<void()> on_click)>;

  struct Options {
    ui::ViewHost* host = nullptr;  // required: the status line and the dialogs' parent
    Database* db = nullptr;        // required: where the notifications are stored
    GameUpdateChecker* checker = nullptr;                // null: nothing is checked
    std::unique_ptr<GameUpdateManager> manager;          // null: no update can run
    ShowPopup show_popup;
    std::function<void()> update_notification_badge;
    std::function<void()> refresh_library;
  };

  explicit GameUpdateController(Options options);
  ~GameUpdateController();
  GameUpdateController(const GameUpdateController&) = delete;
  GameUpdateController& operator=(const GameUpdateController&) = delete;

  // AUTO_UPDATE_DELAY after the main interface is shown; only with a signed-in user.
  void auto_check_game_updates();
  void schedule_auto_check();
  void manual_check_updates();
  void _update_check_progress(int current, int total, const std::string& game_id);
  void _on_manual_check_complete(const std::vector<update_info::Record>& updates);
  void show_update_notifications(const std::vector<update_info::Record>& updates);
  void show_update_dialog_for_game(const update_info::Record& update_info);
  void show_update_dialog(const std::string& game_id, const update_info::Record& update_info,
                          ui::GameCard* game_card);
  void on_game_update_complete(bool success, const std::string& message);

  // The library's question for one installed game, on its workers: the update info record, or
  // the no-update record for a game the catalogue does not know.
  update_info::Record check_game_updates(const std::string& game_id,
                                         const std::string& installed_version);

  // The exit's question while game updates run: true when the launcher may close (nothing runs,
  // or the user agreed to end what runs).
  bool may_exit();

  bool check_running() const { return check_running_; }
  GameUpdateManager* manager() const { return options_.manager.get(); }

 private:
  void start_check(bool manual);
  void on_check_complete(bool manual, const std::vector<update_info::Record>& updates);

  Options options_;
  bool check_running_ = false;
  // A manual check asked for while another check ran: that check's end answers it.
  bool manual_waiting_ = false;
  ui::ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
