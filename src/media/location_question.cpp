/*
 * Builds the modal dialog that asks whether the user's location may be looked up. The constructor
 * does all the work: it stacks icon, title, explanation and a row of buttons, then fixes the size
 * and centres the window. Showing it is left to the caller. A pressed button closes the dialog and
 * hands its Answer to the callback.
 */
#include "media/location_question.h"

#include "ui/kit/read_only_text.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace zorvex {
namespace {

constexpr const char* EXPLANATION =
    "🌡️ PO CO NAM LOKALIZACJA?\n"
    "\n"
    "• Wyświetlimy aktualną temperaturę w Twojej okolicy\n"
    "• Pokażemy wilgotność, siłę wiatru i inne dane\n"
    "• Nie będziesz musiał ręcznie wpisywać miasta\n"
    "\n"
    "🔒 Twoja lokalizacja NIE jest przechowywana na serwerach\n"
    "📡 Używamy tylko publicznego API do pobrania pogody";

}  // namespace

LocationQuestion::LocationQuestion(QWidget* parent, std::function<void(Answer)> on_answer)
    : QDialog(parent) {
  // Qt deletes the dialog once it is closed, so it must be created with new, not on the stack.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(TITLE);
  setModal(true);
  setStyleSheet(QString("QDialog { background: %1; }").arg(QString::fromStdString(std::string(ui::COLORS["bg"]))));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(30, 20, 30, 20);
  column->addWidget(new ui::ThemedLabel(this, "🌍", {.font_size = 55}), 0, Qt::AlignHCenter);
  auto* title = new ui::ThemedLabel(this, "Zorvex Launcher chce poznać Twoją lokalizację",
                                    {.font_size = 16, .bold = true, .wrap_width = CONTENT_WIDTH});
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  auto* text = new ui::ReadOnlyText(this, EXPLANATION, 130, 12);
  text->setFixedWidth(CONTENT_WIDTH);
  column->addWidget(text, 0, Qt::AlignHCenter);

  auto* buttons = new QHBoxLayout();
  const auto button = [&](const QString& label, std::string_view fill, std::string_view text_color,
                          Answer answer) {
    auto* b = new ui::ThemedButton(this, label,
                                   {.fill = std::string(fill), .text_color = std::string(text_color),
                                    .min_width = 130, .height = 35});
    // The callback is captured by value because the constructor's parameter is gone by the time of
    // a click. close() only schedules the deletion, so on_answer is still alive on the line after
    // it.
    connect(b, &QPushButton::clicked, this, [this, on_answer, answer] {
      close();
      on_answer(answer);
    });
    buttons->addWidget(b);
  };
  button("✅ Pozwól", ui::COLORS["success"], ui::COLORS["text"], Answer::Allow);
  button("❌ Nie pozwalaj", ui::COLORS["danger"], ui::COLORS["text"], Answer::Refuse);
  button("✏️ Wpisz ręcznie", ui::COLORS["accent"], "black", Answer::TypeCity);
  column->addLayout(buttons);
  // At least the size it was drawn for; taller or wider where the title wraps or a button's
  // text needs the room, so no text is cut.
  setFixedSize(sizeHint().expandedTo(QSize(WIDTH, HEIGHT)));

  // Needs the final size set above: on a 1920x1080 screen at the origin, a 480x380 window goes to
  // (719, 349).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

}  // namespace zorvex
