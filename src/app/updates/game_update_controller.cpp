/*
 * Runs game update checks on a worker and brings their results to the status bar, the
 * notifications and the dialogs. Automatic and manual checks share `start_check`, and
 * `check_running_` lets one run at a time; `on_check_complete` then decides how loudly to report.
 * Work that comes back later carries a guard, so it is dropped once the controller has gone.
 * Clicking a pop-up leads to the update dialog, whose end refreshes the library.
 */
#include "app/updates/game_update_controller.h"

#include "client/shared_state.h"
#include "core/callbacks.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "storage/database.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/shell/view_host.h"
#include "updates/game_update_checker.h"
#include "updates/running_updates.h"
#include "updates/update_dialog.h"

#include <fmt/format.h>

#include <exception>

namespace zorvex {
namespace {

constexpr std::string_view NOTIFICATION_TYPE = "game_update";

// "Gra 1, Gra 2": the running updates' games by the names the catalogue gives them.
std::string running_names(const std::vector<std::string>& ids) {
  // One catalogue pointer serves the whole loop, so all names come from the same catalogue.
  // Without a catalogue, or for a game it lacks, the id stands in for the name.
  const CataloguePtr catalogue = games_data();
  std::string names;
  for (const std::string& id : ids) {
    const GamePtr game = catalogue ? catalogue->find(id) : nullptr;
    if (!names.empty()) names += ", ";
    names += game ? game->text("name", id) : id;
  }
  return names;
}

}  // namespace

GameUpdateController::GameUpdateController(Options options) : options_(std::move(options)) {}

GameUpdateController::~GameUpdateController() = default;

// The delayed call is tied to the guard, so a controller destroyed within the two seconds is not
// touched.
void GameUpdateController::schedule_auto_check() {
  ui::post(
      guard_.guard(), [this] { auto_check_game_updates(); },
      static_cast<int>(AUTO_UPDATE_DELAY.count()));
}

void GameUpdateController::auto_check_game_updates() {
  // Checked when the delay has passed, not when it was scheduled: the user may have signed out, or
  // a manual check may have started, in between.
  if (!current_user() || !options_.checker || check_running_) return;
  start_check(false);
}

void GameUpdateController::manual_check_updates() {
  options_.host->set_status("🔍 Sprawdzanie aktualizacji...", "warning");
  // Ends like a check that found nothing, so the library is still refreshed.
  if (!options_.checker) return _on_manual_check_complete({});
  if (check_running_) {
    // The running check answers for this one too: what it finds is what this one would.
    options_.host->set_status("🔍 Sprawdzanie aktualizacji już trwa...", "warning");
    // Read in `on_check_complete`, where it makes an automatic check report as a manual one.
    manual_waiting_ = true;
    return;
  }
  start_check(true);
}

void GameUpdateController::start_check(bool manual) {
  // Set on the UI thread before the worker starts, so a second request already sees it.
  // `on_check_complete` clears it.
  check_running_ = true;
  // Stays empty for an automatic check, which therefore leaves the status bar alone.
  GameUpdateChecker::ProgressCallback progress;
  if (manual)
    progress = [this](int current, int total, const std::string& game_id) {
      _update_check_progress(current, total, game_id);
    };
  tasks_.spawn([this, guard = guard_.guard(), manual, progress = std::move(progress)] {
    std::vector<update_info::Record> updates;
    try {
      if (!manual) console::line("🔍 Sprawdzanie aktualizacji gier...");
      updates = options_.checker->check_all_installed_games(progress);
      if (!manual) {
        if (updates.empty())
          console::line("✅ Wszystkie gry są aktualne");
        else
          console::print("🔄 Znaleziono {} aktualizacji", updates.size());
      }
    } catch (const std::exception& e) {
      // A failed check goes on to the post below with the records it has, normally none. Returning
      // here instead would leave `check_running_` set and block later checks.
      console::print("Błąd: {}", e.what());
    }
    ui::post(guard, [this, manual, updates = std::move(updates)] {
      on_check_complete(manual, updates);
    });
  });
}

void GameUpdateController::on_check_complete(bool manual,
                                             const std::vector<update_info::Record>& updates) {
  check_running_ = false;
  // An automatic check that finds nothing stays silent, unless a manual request was waiting for
  // it. The exchange reads that request and clears it, so it is answered once.
  if (manual || std::exchange(manual_waiting_, false)) return _on_manual_check_complete(updates);
  if (!updates.empty()) show_update_notifications(updates);
}

void GameUpdateController::_update_check_progress(int current, int total,
                                                  const std::string& /*game_id*/) {
  // Whole percent, rounded down: 3 of 8 gives 300 / 8 = 37. A total of zero gives 0 instead of a
  // division by zero.
  const int progress = total > 0 ? current * 100 / total : 0;
  // The check calls this from its worker, so the text is made here and only the finished string
  // goes to the UI thread.
  ui::post(guard_.guard(), [this, text = fmt::format("🔍 Sprawdzanie: {}/{} ({}%)", current,
                                                     total, progress)] {
    options_.host->set_status(ui::qt_text(text), "warning");
  });
}

void GameUpdateController::_on_manual_check_complete(
    const std::vector<update_info::Record>& updates) {
  if (updates.empty()) {
    options_.host->set_status("✅ Wszystkie gry są aktualne", "success");
  } else {
    options_.host->set_status(
        ui::qt_text(fmt::format("🔄 Znaleziono {} aktualizacji", updates.size())), "warning");
    show_update_notifications(updates);
  }
  // Runs for both outcomes, after the status line is set.
  call_ignoring_failure(options_.refresh_library);
}

void GameUpdateController::show_update_notifications(
    const std::vector<update_info::Record>& updates) {
  for (const update_info::Record& info : updates) {
    const std::string name = update_info::game_name(info, "Nieznana gra");
    const std::string version = update_info::text(info, "new_version", "?");
    // Stays empty when the row cannot be stored; the pop-up then has no row to mark as read.
    std::optional<std::int64_t> notif_id;
    try {
      notif_id = options_.db->add_notification(
          NOTIFICATION_TYPE, fmt::format("🔄 Aktualizacja: {}", name),
          fmt::format("Nowa wersja {} jest dostępna!", version), info);
    } catch (const DatabaseError& e) {
      // The pop-up still tells the user; only the stored copy is missing.
      console::print("⚠️ Błąd zapisu powiadomienia: {}", e.what());
    }
    // The click may come long after this loop, even after the controller has gone. The handler
    // therefore keeps its own copy of the record and checks the guard before using `this`.
    if (options_.show_popup)
      options_.show_popup("🔄 Aktualizacja gry!",
                          ui::qt_text(fmt::format("{} - nowa wersja {}", name, version)), notif_id,
                          [this, guard = guard_.guard(), info] {
                            if (guard.lock()) show_update_dialog_for_game(info);
                          });
  }
  // Once, after the loop: the pop-ups mark their rows read without touching the badge, so an
  // earlier count could be out of date.
  call_ignoring_failure(options_.update_notification_badge);
}

void GameUpdateController::show_update_dialog_for_game(const update_info::Record& update_info) {
  const std::string game_id = update_info::game_id(update_info);
  // A record without a game id names nothing to update, so no dialog opens.
  if (game_id.empty()) return;
  // No card, because this path starts from a notification and not from a game in the library.
  show_update_dialog(game_id, update_info, nullptr);
}

void GameUpdateController::show_update_dialog(const std::string& game_id,
                                              const update_info::Record& update_info,
                                              ui::GameCard* game_card) {
  // The dialog takes the manager by dereferencing it, so a null one must stop here.
  if (!options_.manager) return;
  // The dialog shows itself and goes when it is closed.
  new ui::UpdateDialog(
      options_.host->dialog_parent(), game_id, update_info,
      [this, guard = guard_.guard()](bool success, const std::string& message) {
        // The dialog can outlive the controller; the guard then drops its answer.
        if (guard.lock()) on_game_update_complete(success, message);
      },
      game_card, *options_.manager);
}

void GameUpdateController::on_game_update_complete(bool /*success*/, const std::string& message) {
  options_.host->set_status(ui::qt_text("✅ " + message), "success");
  call_ignoring_failure(options_.refresh_library);
}

update_info::Record GameUpdateController::check_game_updates(const std::string& game_id,
                                                             const std::string& installed_version) {
  if (!options_.checker) return update_info::none();
  // An empty answer becomes the no-update record, so callers need not handle a missing one.
  return options_.checker->check_game_updates(game_id, installed_version)
      .value_or(update_info::none());
}

bool GameUpdateController::may_exit() {
  const std::vector<std::string> running = RunningUpdates::instance().games();
  if (running.empty()) return true;
  // Only asks. Nothing is stopped here: agreeing just returns true, and the running updates end
  // with the exit the caller goes on with.
  const bool agreed = ui::ask_yes_no(
      options_.host->dialog_parent(),
      ui::qt_text(fmt::format("Trwa aktualizacja: {}.\nZamknięcie launchera ją przerwie.\n\n"
                              "Zamknąć mimo to?",
                              running_names(running))));
  if (agreed) console::line("🛑 Zamykanie przerwie trwające aktualizacje gier");
  return agreed;
}

}  // namespace zorvex
