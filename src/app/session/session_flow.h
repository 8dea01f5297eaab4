#pragma once

#include "client/game_record.h"
#include "core/task_group.h"
#include "ui/kit/view_guard.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace zorvex {

class AccountGate;

// Opens the sign-in window over the (hidden) main window. The window calls `on_success` after
// it has closed itself following a sign-in, a registration or the choice to continue offline,
// and `on_close` when the user closes it.
using SignInWindowFactory = std::function<QWidget*(
    QWidget* parent, std::function<void()> on_success, std::function<void()> on_close)>;

// Who is using the launcher: the sign-in gate at start, the sign-in window, loading the
// catalogue before the main interface is built, and signing out.
class SessionFlow {
 public:
  static constexpr int SHOW_AFTER_SIGN_IN_MS = 100;

  struct Parts {
    QWidget* window;  // the main window
    AccountGate& account;
    SignInWindowFactory open_sign_in_window;
    std::function<CataloguePtr()> fetch_games;  // blocking; runs off the UI thread
    std::function<void()> show_main_interface;
    std::function<void()> end_application;
    // Just before the stored sign-in goes: what still needs the user's token finishes with it.
    std::function<void()> signing_out = {};
    // Right after a sign-out, before the sign-in window opens: what belonged to the user stops.
    std::function<void()> signed_out;
  };

  explicit SessionFlow(Parts parts);
  ~SessionFlow();
  SessionFlow(const SessionFlow&) = delete;
  SessionFlow& operator=(const SessionFlow&) = delete;

  // The stored sign-in, verified with the server (blocking), or the sign-in window.
  void _init_auth();
  // Just before the event loop runs: a sign-in confirmed by the gate shows the main window
  // SHOW_AFTER_SIGN_IN_MS from now.
  void event_loop_starts();
  // Hides the main window and opens the sign-in window; closing that window ends the program
  // without the regular shutdown.
  void show_auth_window();
  void on_auth_success();
  // The catalogue is loaded off the UI thread, then the main interface is built.
  void load_games_and_show_main();
  void logout();

  QWidget* sign_in_window() const { return sign_in_window_; }

 private:
  Parts parts_;
  QPointer<QWidget> sign_in_window_;
  bool show_when_loop_starts_ = false;
  ui::ViewGuard guard_;
  TaskGroup loader_;
};

}  // namespace zorvex
