/*
 * Shows a modal greeting chosen by the hour, with two buttons and a timer that closes it. The
 * constructor builds the content, fixes the size, starts the timer and plays the opening sound.
 * Either button and the timer end in done(), through accept() or reject(), so the closing work has
 * one place.
 */
#include "ui/chrome/greeting_popup.h"

#include "core/console.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QTime>
#include <QVBoxLayout>

namespace zorvex::ui {

// Each range includes its first hour and excludes its last: 11 is still morning and 12 is
// afternoon. Whatever falls through, 22 to 5 as well as numbers outside the day, gets the night
// greeting.
Greeting greeting_for_hour(int hour) {
  if (hour >= 6 && hour < 12) return {"🌅", "Dzień dobry!"};
  if (hour >= 12 && hour < 18) return {"☀️", "Witaj w Zorvex Launcher!"};
  if (hour >= 18 && hour < 22) return {"🌙", "Dobry wieczór!"};
  return {"🌃", "Spóźniona godzinka?"};
}

GreetingPopup::GreetingPopup(QWidget* parent, const std::optional<QString>& username, Options options)
    : QDialog(parent), options_(std::move(options)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(TITLE);
  setModal(true);
  setStyleSheet(QString("QDialog { background: %1; }").arg(qt_text(COLORS["bg_secondary"])));
  if (parent) {
    const QRect frame = parent->geometry();
    move(frame.x() + frame.width() / 2 - 210, frame.y() + frame.height() / 2 - 110);
  }

  // Hour 0 is a valid choice, midnight; only a negative number asks the clock.
  const Greeting greeting = greeting_for_hour(options_.hour >= 0 ? options_.hour : QTime::currentTime().hour());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  const auto centred = [&](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };
  centred(new ThemedLabel(this, qt_text(greeting.emoji), {.font_size = 56}));
  centred(new ThemedLabel(this, qt_text(greeting.text), {.font_size = 22, .bold = true}));
  // An empty name is treated like a missing one.
  const QString name = username && !username->isEmpty() ? *username : QString("Graczu");
  centred(new ThemedLabel(this, QString("Miło Cię widzieć, %1!").arg(name),
                          {.font_size = 14, .text_color = std::string(COLORS["text_secondary"])}));

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* start = new ThemedButton(this, "🚀 Rozpocznij przygodę",
                                 {.text_color = "black", .min_width = 200, .height = 40, .font_size = 13, .bold = true});
  connect(start, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(start);
  auto* never = new ThemedButton(this, "🔕 Nie pokazuj więcej",
                                 {.fill = std::string(COLORS["bg_secondary"]),
                                  .text_color = std::string(COLORS["text_muted"]),
                                  .hover = std::string(COLORS["danger"]), .min_width = 150, .height = 40,
                                  .font_size = 11});
  // A failure to store the choice is printed and goes no further, so reject() still closes the
  // popup.
  connect(never, &QPushButton::clicked, this, [this] {
    try {
      if (options_.never_again) options_.never_again();
    } catch (const std::exception& e) {
      console::print("⚠️ Błąd zapisu ustawienia powitania: {}", e.what());
    }
    reject();
  });
  buttons->addWidget(never);
  buttons->addStretch();
  column->addLayout(buttons);
  // The size it was drawn for, wider where the longest greeting needs the room.
  setFixedSize(sizeHint().expandedTo(QSize(WIDTH, HEIGHT)));

  close_timer_.setSingleShot(true);
  connect(&close_timer_, &QTimer::timeout, this, &QDialog::reject);
  // The time counts from construction, not from the moment the dialog is shown.
  close_timer_.start(options_.close_after_ms);
  if (options_.play) options_.play("notification");
}

// QDialog sends accept(), reject() and the Escape key through here, so the closing sound is played
// on a timeout too. closed_ is set before the sound, which keeps it to one even if done() is
// called again.
void GreetingPopup::done(int result) {
  if (!closed_) {
    closed_ = true;
    close_timer_.stop();
    if (options_.play) options_.play("click");
  }
  QDialog::done(result);
}

}  // namespace zorvex::ui
