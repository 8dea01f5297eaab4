#pragma once

#include "app/lifecycle/step_sequence.h"

#include <filesystem>
#include <functional>

namespace zorvex {

// The regular shutdown of the main window. Every step is isolated: its failure prints the
// step's own line and the next step still runs, so one broken service never keeps the others
// running or the launcher open.
class ShutdownSequence {
 public:
  static constexpr const char* DELAYED_UPDATE_MARKER = "update-delayed.rem";

  // What there is to stop. A target left empty has nothing to do (its service is not running
  // or does not exist in this build).
  struct Targets {
    std::function<void()> close_discord;             // clear the presence, then disconnect
    std::function<void()> stop_notification_poller;  // only while a poller runs
    std::function<void()> stop_social_polling;       // only while it polls
    std::function<void()> stop_playtime_tracking;
    std::function<void()> stop_radio;                // playback and the consent sweep; frees libVLC
    std::function<void()> store_last_logout;         // only while a user is signed in
    std::filesystem::path home;                      // holds the postponed-update marker
    std::function<void()> end_application;           // ends the event loop, destroys the window
  };

  explicit ShutdownSequence(Targets targets);

  void run(const StepSequence::Observer& observer = {}) const;

 private:
  Targets targets_;
};

}  // namespace zorvex
