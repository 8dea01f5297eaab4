/*
 * Decides when the launcher updates itself and holds back an exit that an update should take over.
 * Workers ask the updater and post the answer to the UI thread, which opens the countdown or the
 * exit dialog. Both dialogs lead to `_execute_update`, directly or through `_force_update_now_tk`,
 * unless the update is put off until the exit. `exit_check_running_` and `updating_` are used on
 * the UI thread; `stopping_` is atomic because a worker reads it.
 */
#include "app/updates/self_update_controller.h"

#include "core/callbacks.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"

#include <QWidget>

namespace zorvex {

SelfUpdateController::SelfUpdateController(Options options) : options_(std::move(options)) {}

// Set before the members go: `tasks_` is joined first among them, and a running updater start can
// see the flag and give up instead of holding up the join.
SelfUpdateController::~SelfUpdateController() { stopping_ = true; }

// True means the dialog is already open and now in front, so the caller must not create another.
bool SelfUpdateController::raise(QWidget* dialog) {
  // A dialog just closed is deleted only later: it counts as gone.
  if (dialog == nullptr || !dialog->isVisible()) return false;
  dialog->raise();
  dialog->activateWindow();
  return true;
}

void SelfUpdateController::check_and_run_updater() {
  if (!options_.updater) return;
  tasks_.spawn([this, guard = guard_.guard()] {
    SelfUpdater& updater = *options_.updater;
    updater.ensure_updater();
    // A scheduled update comes first; the search for a new version is then skipped.
    if (updater.update_scheduled()) {
      console::line("⏰ Wykryto zaplanowaną aktualizację przy wyjściu");
      ui::post(guard, [this] { _show_exit_update_dialog(); });
      return;
    }
    if (!updater._check_and_prepare_update()) return console::line("✅ Brak aktualizacji");
    console::line("🔄 Wykryto aktualizację!");
    // Posted apart from the countdown, and with its own catch, so a failure here does not keep the
    // countdown from appearing.
    ui::post(guard, [this] {
      try {
        if (options_.show_whats_new_with_update) options_.show_whats_new_with_update();
      } catch (const std::exception& e) {
        console::print("⚠️ Błąd pokazywania Co nowego: {}", e.what());
      }
    });
    ui::post(guard, [this] { _show_update_countdown(); }, COUNTDOWN_DELAY_MS);
  });
}

void SelfUpdateController::guard_exit(std::function<void()> proceed) {
  if (!options_.updater) return proceed();
  // The request is dropped without calling `proceed`: the running check will answer for the exit,
  // or the update will end the launcher.
  if (exit_check_running_ || updating_) return;
  // An open dialog already holds the decision about the update, so the exit only brings it
  // forward.
  if (raise(exit_dialog_) || raise(countdown_)) return;
  if (options_.updater->update_scheduled()) {
    console::line("⏰ Wykryto zaplanowaną aktualizację przy wyjściu - BLOKUJĘ ZAMKNIĘCIE!");
    return _show_exit_update_dialog();
  }
  console::line("🔍 Sprawdzanie aktualizacji przed zamknięciem...");
  // Set before the worker starts and cleared in its answer, so repeated close requests cannot
  // start several checks.
  exit_check_running_ = true;
  tasks_.spawn([this, guard = guard_.guard(), proceed = std::move(proceed)] {
    const bool due = options_.updater->_check_and_prepare_update();
    // `proceed` runs on the UI thread, and only when no update is due.
    ui::post(guard, [this, due, proceed] {
      exit_check_running_ = false;
      if (!due) return proceed();
      console::line("🔄 Wykryto nową wersję - uruchamiam aktualizację!");
      _show_update_countdown();
    });
  });
}

void SelfUpdateController::_show_update_countdown() {
  if (raise(countdown_)) return;
  countdown_ = new UpdateCountdownDialog(
      options_.window,
      {.update_now = [this] { _force_update_now_tk(); },
       .update_on_exit = [this] { _schedule_update_on_exit_tk(); },
       .time_up =
           [this] {
             // The update would end the launcher in the middle of a download or a game update.
             if (options_.busy && options_.busy()) {
               // The schedule is what `guard_exit` looks for, so the update comes up again when
               // the user closes the launcher.
               console::line("⏰ Trwa pobieranie lub aktualizacja gry - aktualizacja przy wyjściu");
               options_.updater->schedule_update_on_exit();
               return;
             }
             _execute_update();
           }});
  countdown_->show();
}

void SelfUpdateController::_show_exit_update_dialog() {
  if (raise(exit_dialog_)) return;
  exit_dialog_ = new ExitUpdateDialog(options_.window, [this] { _force_update_now_tk(); });
  exit_dialog_->show();
}

// Reached from the buttons of both dialogs and also from the end of the exit dialog's countdown.
void SelfUpdateController::_force_update_now_tk() {
  console::line("🚀 Użytkownik kliknął 'Aktualizuj teraz'");
  options_.updater->clear_schedule();
  _execute_update();
}

void SelfUpdateController::_schedule_update_on_exit_tk() {
  console::line("⏰ Użytkownik wybrał 'Aktualizuj przy wyjściu'");
  options_.updater->schedule_update_on_exit();
  ui::show_info(options_.window,
                "Launcher zostanie zaktualizowany przy zamknięciu.\n\n"
                "⚠️ UWAGA: Jeśli zamkniesz launcher siłą (Ctrl+Alt+Del),\n"
                "    będzie potrzebna REINSTALACJA!\n\n"
                "🔒 Launcher nie może być zamknięty podczas aktualizacji.",
                "⏰ Aktualizacja przy wyjściu");
}

void SelfUpdateController::_execute_update() {
  if (updating_) return;
  console::line("🔄 Rozpoczynam aktualizację...");
  // The countdown's end comes here without passing `_force_update_now_tk`, so the schedule is
  // cleared here as well.
  options_.updater->clear_schedule();
  ui::show_info(options_.window,
                "Rozpoczynam aktualizację Launchera...\n\nProszę czekać, aplikacja zostanie zamknięta.",
                "🔄 Aktualizacja");
  updating_ = true;
  tasks_.spawn([this, guard = guard_.guard()] {
    const SelfUpdater::Start start =
        options_.updater->_run_updater_process([this] { return stopping_.load(); });
    ui::post(guard, [this, start] {
      // `updating_` stays true after a successful start, so `guard_exit` ignores further close
      // requests while the shutdown runs.
      if (start.started) return call_ignoring_failure(options_.stop_for_update);
      // Lets the user try again, or leave, after a failed start.
      updating_ = false;
      console::print("❌ Błąd aktualizacji: {}", start.error);
      ui::show_error(options_.window,
                     ui::qt_text("Nie udało się zaktualizować Launchera:\n" + start.error),
                     "❌ Błąd");
    });
  });
}

}  // namespace zorvex
