#include "app/exit/exit_countdown_dialog.h"

#include "app/exit/countdown_colors.h"
#include "core/dispatcher.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvex {

ExitCountdownDialog::ExitCountdownDialog(QWidget* parent, std::function<void()> on_time_up)
    : PlainDialog(parent, TITLE, QSize(WIDTH, HEIGHT)), on_time_up_(std::move(on_time_up)) {
  setAttribute(Qt::WA_DeleteOnClose);
  add_emoji("⏳");
  add_heading("Zamykanie Launchera");
  add_line("Launcher zostanie zamknięty za:", 14);
  number_ = add_line(QString(), NUMBER_SIZE, countdown_color(START_SECONDS), true);
  add_line("sekund", 12, QUIET_COLOR);
  column()->addSpacing(6);
  QPushButton* cancel = add_button("❌ Anuluj", "#ff4444", "white", 13, 15);
  // Escape, the close button and Alt+F4 reject the dialog as well.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::accepted, this, [this] { on_time_up_(); });
  show_seconds();
  schedule_step();
}

void ExitCountdownDialog::show_seconds() {
  number_->setText(QString::number(seconds_left_));
  set_color(*number_, countdown_color(seconds_left_));
}

void ExitCountdownDialog::schedule_step() {
  ui::post(guard_.guard(), [this] { step(); }, STEP_MS);
}

void ExitCountdownDialog::step() {
  if (!isVisible()) return;  // cancelled, on its way out
  --seconds_left_;
  if (seconds_left_ <= 0) {
    accept();
    return;
  }
  show_seconds();
  schedule_step();
}

}  // namespace zorvex
