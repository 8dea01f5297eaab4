#pragma once

#include "app/exit/plain_dialog.h"
#include "ui/kit/view_guard.h"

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
  static constexpr int STEP_MS = 1000;

  ExitUpdateDialog(QWidget* parent, std::function<void()> update_now);

  int seconds_left() const { return seconds_left_; }
  QLabel* countdown_line() const { return countdown_; }
  QPushButton* update_now_button() const { return update_now_; }

  void reject() override {}

 private:
  void update();
  void step();
  void show_seconds();

  std::function<void()> update_now_action_;
  int seconds_left_ = START_SECONDS;
  QLabel* countdown_;
  QPushButton* update_now_;
  bool chosen_ = false;
  ui::ViewGuard guard_;
};

}  // namespace zorvex
