#include "install/download_dialog.h"

#include "core/dispatcher.h"
#include "install/cancelled_download_cleanup.h"
#include "install/transfer_meter.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"
#include "ui/kit/themed_progress_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex::ui {
namespace {

constexpr int ARROW_SIZE = 60;
constexpr int NAME_SIZE = 20;
constexpr int SMALLEST_NAME_SIZE = 14;
constexpr int LINE_SIZE = 14;
constexpr int STATUS_WRAP = 460;
const QString PAUSE_TEXT = "⏸ Wstrzymaj";
const QString RESUME_TEXT = "▶ Wznów";

}  // namespace

DownloadDialog::DownloadDialog(QWidget* parent, GamePtr game, OnComplete on_complete,
                               DownloadManager& manager)
    : QDialog(parent),
      game_(std::move(game)),
      on_complete_(std::move(on_complete)),
      manager_(manager) {
  const QString name = qt_text(game_->text("name", "Unknown"));
  setWindowTitle("Pobieranie: " + name);
  setFixedSize(WIDTH, HEIGHT);
  setWindowModality(Qt::ApplicationModal);
  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", COLORS["bg"]);
  setStyleSheet(sheet.text());

  auto* column = new QVBoxLayout(this);
  column->addStretch();
  const auto add = [column](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };
  add(new ThemedLabel(this, "🡻", {.font_size = ARROW_SIZE}));
  // A long name first takes smaller type, then ends in "…" with the whole name as its tooltip.
  auto* title = new ElidedLabel(this, name, NAME_SIZE, true, COLORS["text"]);
  title->shrink_down_to(SMALLEST_NAME_SIZE);
  title->setAlignment(Qt::AlignCenter);
  title->setFixedWidth(STATUS_WRAP);
  add(title);
  status_ = new ThemedLabel(
      this, "Przygotowywanie...",
      {.font_size = LINE_SIZE, .text_color = color("text_secondary"), .wrap_width = STATUS_WRAP});
  status_->setAlignment(Qt::AlignCenter);
  // A fixed width lets the layout give a wrapped failure text the height it needs, and keeps
  // a short text from being squeezed to the width of the one before it.
  status_->setFixedWidth(STATUS_WRAP);
  add(status_);
  bar_ = new ThemedProgressBar(this, BAR_WIDTH, BAR_HEIGHT);
  add(bar_);
  percentage_ = new ThemedLabel(this, "0%", {.font_size = LINE_SIZE});
  add(percentage_);
  auto* buttons = new QHBoxLayout;
  pause_button_ = new ThemedButton(this, PAUSE_TEXT,
                                   {.fill = color("warning"),
                                    .text_color = "black",
                                    .hover = color("warning_hover"),
                                    .width = 150,
                                    .height = 40,
                                    .font_size = LINE_SIZE});
  buttons->addWidget(pause_button_);
  button_ = new ThemedButton(this, "Anuluj",
                             {.fill = color("danger"),
                              .hover = color("danger_hover"),
                              .width = 150,
                              .height = 40,
                              .font_size = LINE_SIZE});
  buttons->addWidget(button_);
  column->addLayout(buttons);
  column->setAlignment(buttons, Qt::AlignHCenter);
  column->addStretch();
  connect(pause_button_, &QPushButton::clicked, this, [this] { toggle_pause(); });
  connect(button_, &QPushButton::clicked, this, [this] {
    if (finished_)
      close();
    else
      cancel();
  });

  // A paused download shows what it kept from the first frame, and waits for "▶ Wznów". (Paused
  // here, the bar keeps what the transfer last reported: the archive on disk may still lack the
  // last piece, which the stopped transfer writes as it ends.)
  if (const auto kept = manager_.paused_progress(game_->id())) {
    show_paused();
    if (kept->total_size > 0) show_percentage(transfer_percent(kept->downloaded, kept->total_size));
  }
  ui::post(
      guard_.guard(), [this] { start(); }, START_DELAY_MS);
  show();
}

void DownloadDialog::start() {
  // "Anuluj" or "⏸ Wstrzymaj" pressed before the delayed start: the download never begins.
  if (lifetime_.closed() || cancelled_ || paused_) return;
  begin_download();
}

void DownloadDialog::toggle_pause() {
  if (lifetime_.closed() || finished_ || cancelled_) return;
  if (!paused_) {
    // Before the delayed start there is no job yet: the dialog just does not start it.
    manager_.pause_download(game_->id());
    show_paused();
    return;
  }
  paused_ = false;
  pause_button_->setText(PAUSE_TEXT);
  set_status("Wznawianie...", "text_secondary");
  begin_download();
}

void DownloadDialog::show_paused() {
  paused_ = true;
  pause_button_->setText(RESUME_TEXT);
  const DownloadProgress kept = manager_.paused_progress(game_->id()).value_or(DownloadProgress{});
  set_status(QString("⏸ Wstrzymano (pobrano %1 MB)")
                 .arg(static_cast<double>(kept.downloaded) / BYTES_PER_MB, 0, 'f', 1),
             "warning");
}

void DownloadDialog::begin_download() {
  // The manager calls these on its worker; the dialog changes only on the UI thread, and not
  // at all once it has gone.
  const auto guard = guard_.guard();
  auto progress = [guard, this](int value, const std::string& text) {
    ui::post(guard,
             [this, value, text = QString::fromStdString(text)] { show_progress(value, text); });
  };
  auto completion = [guard, this, unseen = on_ended_unseen_](bool success,
                                                            const std::string& message) {
    ui::post([guard, this, unseen, success, message = QString::fromStdString(message)] {
      // `this` is touched only while the guard says the dialog is still there.
      const bool open = guard.lock() && !lifetime_.closed();
      if (open) {
        show_completion(success, message);
      } else if (unseen && !(guard.lock() && cancelled_)) {
        unseen();
      }
    });
  };
  auto close_window = [guard, this] {  // posted to the UI thread by the manager
    if (guard.lock()) close();
  };
  const auto [accepted, text] = manager_.download_game(game_, progress, completion, close_window);
  if (!accepted) {
    show_error(this, qt_text(text));
    close();
  }
}

void DownloadDialog::set_on_ended_unseen(std::function<void()> on_ended_unseen) {
  on_ended_unseen_ = std::move(on_ended_unseen);
}

void DownloadDialog::show_progress(int progress, const QString& status) {
  if (lifetime_.closed() || finished_ || cancelled_ || paused_) return;
  if (progress < 0) {
    // The total is not known: a moving bar, and the status line counts what has arrived.
    bar_->setRange(0, 0);
    percentage_->clear();
  } else {
    show_percentage(progress);
  }
  status_->setText(status);
}

void DownloadDialog::show_percentage(int progress) {
  bar_->setRange(0, 100);
  bar_->setValue(progress);
  percentage_->setText(QString("%1%").arg(progress));
}

void DownloadDialog::show_completion(bool success, const QString& message) {
  if (lifetime_.closed() || cancelled_ || paused_) return;
  finished_ = true;
  pause_button_->hide();
  if (success) {
    set_status("✅ Zakończone!", "success");
    show_percentage(100);
    turn_button_into_close("success");
  } else {
    set_status("❌ Błąd: " + message, "danger");
    turn_button_into_close("danger");
  }
  if (on_complete_) on_complete_(success, message.toStdString());
}

void DownloadDialog::cancel() {
  cancelled_ = true;
  manager_.cancel_download(game_->id());
  set_status("Anulowanie...", "warning");
  button_->setEnabled(false);
  pause_button_->setEnabled(false);
  lifetime_.task_started();
  const auto guard = guard_.guard();
  cleanup_.spawn([cleanup = CancelledDownloadCleanup(manager_.paths(), manager_.clock()),
                  id = game_->id(), guard, this]() mutable {
    cleanup.run(id);
    ui::post(guard, [this] { lifetime_.task_finished(); });
  });
  ui::post(
      guard, [this] { close(); }, CLOSE_AFTER_CANCEL_MS);
}

void DownloadDialog::set_status(const QString& text, const char* color_key) {
  LabelStyle style = status_->label_style();
  style.text_color = color(color_key);
  status_->set_label_style(style);
  status_->setText(text);
}

void DownloadDialog::turn_button_into_close(const char* color_key) {
  ButtonStyle style = button_->button_style();
  style.fill = color(color_key);
  style.hover = color(std::string(color_key) + "_hover");
  button_->set_button_style(style);
  button_->setText("Zamknij");
}

void DownloadDialog::done(int result) {
  QDialog::done(result);
  if (!lifetime_.closed() && cancelled_) emit cancelled();
  // The card that opened the dialog waits with "⏳": the owner shows the game paused instead.
  if (!lifetime_.closed() && paused_ && on_ended_unseen_) on_ended_unseen_();
  // The clean-up's worker is joined when the dialog goes; it finishes first.
  lifetime_.close();
}

}  // namespace zorvex::ui
