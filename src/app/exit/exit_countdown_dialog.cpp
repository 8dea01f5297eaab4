#include "app/exit/exit_countdown_dialog.h"

#include "app/exit/countdown_colors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvex {

ExitCountdownDialog::ExitCountdownDialog(QWidget* parent, std::function<void()> on_time_up)
    : PlainDialog(parent, TITLE, QSize(WIDTH, HEIGHT)),
      on_time_up_(std::move(on_time_up)),
      countdown_(
          START_SECONDS, [this](int seconds) { show_seconds(seconds); }, [this] { accept(); }) {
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
  // A cancelled dialog lingers until its deletion: its count must not go on meanwhile.
  connect(this, &QDialog::finished, this, [this] { countdown_.stop(); });
  countdown_.start();
}

void ExitCountdownDialog::show_seconds(int seconds) {
  number_->setText(QString::number(seconds));
  set_color(*number_, countdown_color(seconds));
}

}  // namespace zorvex
