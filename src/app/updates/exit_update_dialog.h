#pragma once

#include "app/exit/plain_dialog.h"
#include "ui/kit/countdown.h"

#include <functional>

class QLabel;
class QPushButton;

namespace zorvex {

// "An update is scheduled for the exit": counts down from 30 and then updates; "🚀 Aktualizuj
// teraz" updates at once. The close button, Alt+F4 and Escape do nothing.
class ExitUpdateDialog : public PlainDialog {
  Q_OBJECT

 public:
  static constexpr const char* TITLE = "🔄 Aktualizacja przy wyjściu";
  static constexpr int WIDTH = 500;
  static constexpr int HEIGHT = 600;
  static constexpr int START_SECONDS = 30;
  static constexpr int STEP_MS = ui::Countdown::STEP_MS;

  ExitUpdateDialog(QWidget* parent, std::function<void()> update_now);

  int seconds_left() const { return countdown_.seconds_left(); }
  QLabel* countdown_line() const { return countdown_line_; }
  QPushButton* update_now_button() const { return update_now_; }

  void reject() override {}

 private:
  void update();
  void show_seconds(int seconds);

  std::function<void()> update_now_action_;
  QLabel* countdown_line_;
  QPushButton* update_now_;
  bool chosen_ = false;
  ui::Countdown countdown_;
};

}  // namespace zorvex
