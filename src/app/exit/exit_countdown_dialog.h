#pragma once

#include "app/exit/plain_dialog.h"
#include "ui/kit/countdown.h"

#include <functional>

class QLabel;

namespace zorvex {

// "The launcher closes in N seconds": counts down from 10 and then runs `on_time_up`. The
// close button, Alt+F4, Escape and "❌ Anuluj" all cancel, and the launcher stays open.
// Closes and destroys itself either way.
class ExitCountdownDialog : public PlainDialog {
  Q_OBJECT

 public:
  static constexpr const char* TITLE = "⏳ Zamykanie Launchera";
  static constexpr int WIDTH = 450;
  static constexpr int HEIGHT = 320;
  static constexpr int START_SECONDS = 10;
  static constexpr int STEP_MS = ui::Countdown::STEP_MS;

  ExitCountdownDialog(QWidget* parent, std::function<void()> on_time_up);

  int seconds_left() const { return countdown_.seconds_left(); }
  QLabel* number() const { return number_; }

 private:
  void show_seconds(int seconds);

  std::function<void()> on_time_up_;
  QLabel* number_;
  ui::Countdown countdown_;
};

}  // namespace zorvex
