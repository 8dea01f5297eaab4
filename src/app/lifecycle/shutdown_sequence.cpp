/*
 * Turns the targets into a list of named steps and runs it once per call of `run`. The targets'
 * steps report a failure and go on, and the marker's removal ignores one. The "announce" and "end"
 * steps keep the default `stop`, so an exception thrown there reaches the caller. "end" has to
 * stay last, since it ends the application that the earlier steps still need.
 */
#include "app/lifecycle/shutdown_sequence.h"

#include "core/console.h"

#include <system_error>

namespace zorvex {
namespace {

using IfFails = StepSequence::IfFails;

// A step for a target that may be absent.
StepSequence::Step stop_step(std::string name, const std::function<void()>& target,
                             std::string failure_line) {
  // The lambda holds its own copy of the target. An empty target still makes a step, so an
  // observer sees the same names whichever services run.
  return {std::move(name), [target] { if (target) target(); }, IfFails::report,
          std::move(failure_line)};
}

void remove_delayed_update_marker(const std::filesystem::path& home) {
  const auto marker = home / ShutdownSequence::DELAYED_UPDATE_MARKER;
  std::error_code ec;
  // `remove` returns false both when there is no marker and when deleting fails, so the line is
  // printed only after a real deletion; `ec` keeps a failure from throwing.
  if (std::filesystem::remove(marker, ec)) console::line("✅ Usunięto update-delayed.rem");
}

}  // namespace

ShutdownSequence::ShutdownSequence(Targets targets) : targets_(std::move(targets)) {}

void ShutdownSequence::run(const StepSequence::Observer& observer) const {
  const Targets& t = targets_;
  // The steps may hold `t` by reference because the sequence is built, run and destroyed within
  // this one statement.
  StepSequence({
      {"announce", [] { console::line("🔄 Zamykanie Zorvex Launcher..."); }},
      stop_step("discord", t.close_discord, "⚠️ Błąd zamykania Discord: {}"),
      stop_step("notification_poller", t.stop_notification_poller,
                "⚠️ Błąd zamykania HTTP Notifications: {}"),
      stop_step("social_manager", t.stop_social_polling, "⚠️ Błąd zamykania Social Manager: {}"),
      stop_step("playtime_tracker", t.stop_playtime_tracking,
                "⚠️ Błąd zamykania Playtime Tracker: {}"),
      stop_step("radio", t.stop_radio, "⚠️ Błąd zamykania radia: {}"),
      stop_step("last_logout", t.store_last_logout, "⚠️ Błąd zapisu last_logout: {}"),
      {"delayed_update_marker", [&t] { remove_delayed_update_marker(t.home); }, IfFails::ignore},
      {"end",
       [&t] {
         console::line("✅ Launcher zamknięty");
         if (t.end_application) t.end_application();
       }},
  }).run(observer);
}

}  // namespace zorvex
