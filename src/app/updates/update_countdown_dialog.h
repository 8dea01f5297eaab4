#pragma once

#include "app/exit/plain_dialog.h"
#include "ui/kit/countdown.h"

#include <functional>

class QLabel;
class QPushButton;

namespace zorvex {

// "A new launcher is available": counts down from 10 and then updates, unless the user updates
// at once or chooses to update at the exit. There is no other way out: the close button and
// Alt+F4 do nothing. Closes and destroys itself once a choice is made.
class UpdateCountdownDialog : public PlainDialog {
  Q_OBJECT

 public:
  static constexpr const char* TITLE = "🔄 Aktualizacja Launchera";
  static constexpr int WIDTH = 500;
  static constexpr int HEIGHT = 380;
  static constexpr int START_SECONDS = 10;
  static constexpr int STEP_MS = ui::Countdown::STEP_MS;

  struct Choices {
    std::function<void()> update_now;      // "🚀 Aktualizuj teraz"
    std::function<void()> update_on_exit;  // "⏰ Aktualizuj przy wyjściu"
    std::function<void()> time_up;         // the countdown's end
  };

  UpdateCountdownDialog(QWidget* parent, Choices choices);

  int seconds_left() const { return countdown_.seconds_left(); }
  QLabel* number() const { return number_; }
  QPushButton* update_now_button() const { return update_now_; }
  QPushButton* update_on_exit_button() const { return update_on_exit_; }

  void reject() override {}  // the close button, Alt+F4 and Escape

 private:
  void choose(const std::function<void()>& choice);
  void show_seconds(int seconds);

  Choices choices_;
  QLabel* number_;
  QPushButton* update_now_;
  QPushButton* update_on_exit_;
  bool chosen_ = false;
  ui::Countdown countdown_;
};

}  // namespace zorvex
