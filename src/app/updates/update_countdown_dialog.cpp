/*
 * Offers the update now or at the exit, and takes a third route when the time runs out. All three
 * go through `choose`, which lets the first one win, stops the countdown, closes the dialog and
 * then runs that route's callback.
 */
#include "app/updates/update_countdown_dialog.h"

#include "app/exit/countdown_colors.h"
#include "core/callbacks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvex {

UpdateCountdownDialog::UpdateCountdownDialog(QWidget* parent, Choices choices)
    : PlainDialog(parent, TITLE, QSize(WIDTH, HEIGHT)),
      choices_(std::move(choices)),
      countdown_(
          START_SECONDS, [this](int seconds) { show_seconds(seconds); },
          [this] { choose(choices_.time_up); }) {
  setAttribute(Qt::WA_DeleteOnClose);
  add_emoji("🔄");
  add_heading("Nowa wersja Launchera jest dostępna!");
  add_line("Aktualizacja rozpocznie się automatycznie za:", 14);
  number_ = add_line(QString(), NUMBER_SIZE, countdown_color(START_SECONDS), true);
  add_line("sekund", 12, QUIET_COLOR);
  update_now_ = add_button("🚀 Aktualizuj teraz", "#00c853", "black", 13, 18, true);
  update_on_exit_ = add_button("⏰ Aktualizuj przy wyjściu", "#444444", "white", 13, 18);
  // Side by side.
  auto* row = new QHBoxLayout();
  // `add_button` stacked them in the column, so they are taken out and set in a row, which joins
  // the column before the warnings are added.
  for (QPushButton* button : {update_now_, update_on_exit_}) {
    column()->removeWidget(button);
    row->addWidget(button);
  }
  column()->addLayout(row);
  add_line("⚠️ Jeśli zamkniesz siłą → potrzebna reinstalacja!", 11, "#ff4444");
  add_line("🔒 Podczas aktualizacji launcher nie może być zamknięty", 10, QUIET_COLOR);
  connect(update_now_, &QPushButton::clicked, this, [this] { choose(choices_.update_now); });
  connect(update_on_exit_, &QPushButton::clicked, this,
          [this] { choose(choices_.update_on_exit); });
  // Last, once `number_` exists for `show_seconds` to write to.
  countdown_.start();
}

void UpdateCountdownDialog::choose(const std::function<void()>& choice) {
  // A click and the countdown's end can both arrive; running both could start an update and
  // schedule one too.
  if (chosen_) return;
  chosen_ = true;
  countdown_.stop();
  const auto chosen = choice;  // the dialog goes with its close
  done(QDialog::Accepted);
  // Runs after the close, so whatever the callback opens does not appear beside this dialog.
  call_ignoring_failure(chosen);
}

void UpdateCountdownDialog::show_seconds(int seconds) {
  number_->setText(QString::number(seconds));
  set_color(*number_, countdown_color(seconds));
}

}  // namespace zorvex
