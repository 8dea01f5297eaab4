/*
 * Builds a dialog with two ways to one action: the button and the countdown's end both go through
 * `update()`, which closes the dialog and runs the action once. The constructor fills the column
 * from top to bottom and starts the countdown as its last step.
 */
#include "app/updates/exit_update_dialog.h"

#include "core/callbacks.h"
#include "core/console.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace zorvex {
namespace {

constexpr int PANEL_MARGIN = 40;

}  // namespace

ExitUpdateDialog::ExitUpdateDialog(QWidget* parent, std::function<void()> update_now)
    : PlainDialog(parent, TITLE, QSize(WIDTH, HEIGHT)),
      update_now_action_(std::move(update_now)),
      countdown_(START_SECONDS, [this](int seconds) { show_seconds(seconds); },
                 [this] {
                   console::line("⏰ Czas minął - wykonuję aktualizację!");
                   update();
                 }) {
  // Closing also deletes the dialog, so whoever created it must not keep a plain pointer past
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  add_emoji("⏰");
  add_heading("Aktualizacja zaplanowana!");
  add_line("Launcher zostanie zaktualizowany przy zamknięciu.\n\n"
           "🔒 UWAGA: Jeśli zamkniesz launcher siłą (Ctrl+Alt+Del),\n"
           "    będzie potrzebna REINSTALACJA!",
           13);
  auto* panel = new QWidget(this);
  panel->setAutoFillBackground(true);
  QPalette red = panel->palette();
  red.setColor(QPalette::Window, QColor("#ff4444"));
  panel->setPalette(red);
  auto* lines = new QVBoxLayout(panel);
  for (const auto& [text, size, bold] :
       {std::tuple{"⚠️ NIE ZAMYKAJ SIŁĄ!", 14, true},
        std::tuple{"Zakończenie zadania w menedżerze zadań\nspowoduje konieczność reinstalacji!", 11,
                   false}}) {
    // `add_line` places the label in the dialog's column, so it is taken out and handed to the
    // panel to be drawn on the red.
    QLabel* label = add_line(text, size, "white", bold);
    column()->removeWidget(label);
    label->setParent(panel);
    lines->addWidget(label);
  }
  auto* margins = new QVBoxLayout();
  margins->setContentsMargins(PANEL_MARGIN, 0, PANEL_MARGIN, 0);
  margins->addWidget(panel);
  column()->addLayout(margins);
  update_now_ = add_button("🚀 Aktualizuj teraz", "#00c853", "black", 16, 25, true);
  update_now_->setMinimumHeight(update_now_->sizeHint().height() * 2);
  add_line("🔒 Launcher nie może być zamknięty podczas aktualizacji", 10, QUIET_COLOR);
  countdown_line_ = add_line(QString(), 11, "#888888");
  connect(update_now_, &QPushButton::clicked, this, [this] { update(); });
  console::line("✅ Okno wyjścia utworzone!");
  // Started last, because `show_seconds` writes to `countdown_line_`, which is set only a few
  // lines above.
  countdown_.start();
}

void ExitUpdateDialog::show_seconds(int seconds) {
  countdown_line_->setText(
      QString("Aktualizacja rozpocznie się automatycznie za %1 sekund").arg(seconds));
}

void ExitUpdateDialog::update() {
  // The click and the countdown's end can both arrive; the first one wins.
  if (chosen_) return;
  chosen_ = true;
  countdown_.stop();
  // Copied before the close, since the dialog that owns the member may be deleted with it.
  const auto action = update_now_action_;
  done(QDialog::Accepted);
  call_ignoring_failure(action);
}

}  // namespace zorvex
