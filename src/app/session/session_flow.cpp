/*
 * Moves the user between the sign-in window and the main interface. A stored sign-in and a
 * finished sign-in window both lead to `load_games_and_show_main`, which fetches the games on a
 * worker and posts the next step back through the dispatcher. `logout` leads back to the sign-in
 * window.
 */
#include "app/session/session_flow.h"

#include "app/session/account_gate.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"

#include <exception>
#include <utility>

namespace zorvex {

SessionFlow::SessionFlow(Parts parts) : parts_(std::move(parts)) {}

// The worker uses `this` and `parts_`, so it has to end before the members are destroyed.
SessionFlow::~SessionFlow() { loader_.wait(); }

void SessionFlow::_init_auth() {
  if (parts_.account.load_token())
    load_games_and_show_main();
  else
    show_auth_window();
  if (parts_.account.take_sign_in_notice()) {
    console::line("✅ Autoryzacja potwierdzona");
    // Only noted here: the timed show is posted by `event_loop_starts`, which must be called
    // afterwards.
    show_when_loop_starts_ = true;
  }
}

void SessionFlow::event_loop_starts() {
  // Reading the flag also clears it, so a second call shows nothing.
  if (!std::exchange(show_when_loop_starts_, false)) return;
  ui::post(guard_.guard(), [window = parts_.window] { window->show(); }, SHOW_AFTER_SIGN_IN_MS);
}

void SessionFlow::show_auth_window() {
  parts_.window->hide();
  sign_in_window_ = parts_.open_sign_in_window(
      parts_.window, [this] { on_auth_success(); }, parts_.end_application);
  sign_in_window_->show();
}

void SessionFlow::on_auth_success() {
  // The sign-in window has closed itself and stays idle: let it go.
  if (sign_in_window_) sign_in_window_->deleteLater();
  parts_.window->show();
  load_games_and_show_main();
}

void SessionFlow::load_games_and_show_main() {
  loader_.spawn([this, guard = guard_.guard()] {
    try {
      // The returned catalogue is not used here; the call matters for finishing before the main
      // interface is built.
      parts_.fetch_games();
      ui::post(guard, [this] { parts_.show_main_interface(); });
    } catch (const std::exception& e) {
      console::print("❌ Błąd ładowania gier: {}", e.what());
      const QString text = "Nie udało się załadować gier:\n" + ui::qt_text(e.what()) +
                           "\n\nLauncher będzie działał w trybie offline.";
      ui::post(guard, [window = parts_.window, text] {
        ui::show_error(window, text, "Błąd ładowania gier");
      });
    }
  });
}

void SessionFlow::logout() {
  if (parts_.signing_out) parts_.signing_out();
  parts_.account.clear_token();
  if (parts_.signed_out) parts_.signed_out();
  show_auth_window();
}

}  // namespace zorvex
