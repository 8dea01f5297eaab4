/*
 * Builds two modal dialogs, a grid of emoji buttons and a column of ready replies. Both fill the
 * layout that PickerWindow sets up, show the window without waiting and hand back its pointer. A
 * choice closes the window, and WA_DeleteOnClose then deletes it, so a caller must not use the
 * returned pointer after that.
 */
#include "ui/social/picker_window.h"

#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace zorvex::ui {
namespace {

constexpr int EMOJI_BUTTON_SIZE = 50;
constexpr int REPLY_BUTTON_HEIGHT = 40;

}  // namespace

PickerWindow::PickerWindow(QWidget* parent, const QString& title, int width, int height)
    : QDialog(parent), column_(new QVBoxLayout(this)) {
  setWindowTitle(title);
  setModal(true);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(width, height);
  // Only the Window colour of a copied palette changes; the other roles keep their values.
  QPalette fill = palette();
  fill.setColor(QPalette::Window, theme_color("bg"));
  setPalette(fill);
  setAutoFillBackground(true);
  column_->setContentsMargins(10, 10, 10, 10);
  column_->setSpacing(5);
}

PickerWindow* open_emoji_picker(QWidget* parent, std::span<const std::string_view> emoji, int columns,
                                QLineEdit* target) {
  auto* window = new PickerWindow(parent, "Emoji", 350, 300);
  auto* grid = new QGridLayout;
  grid->setSpacing(5);
  // The page stays alive behind the window, so the line edit may be destroyed while it is open;
  // the QPointer then turns null and a click just closes the window.
  QPointer<QLineEdit> box = target;
  for (int i = 0; i < static_cast<int>(emoji.size()); ++i) {
    const QString chosen = qt_text(emoji[i]);
    auto* button = new ThemedButton(window, chosen,
                                    {.fill = std::string(COLORS["bg_secondary"]),
                                     .hover = std::string(COLORS["card"]),
                                     .width = EMOJI_BUTTON_SIZE,
                                     .height = EMOJI_BUTTON_SIZE,
                                     .font_size = 24});
    QObject::connect(button, &QPushButton::clicked, window, [window, box, chosen] {
      if (box) {
        box->insert(chosen);
        box->setFocus();
      }
      window->close();
    });
    // Fills row by row: with 6 columns the emoji at index 8 lands in row 1, column 2. `columns`
    // must not be 0.
    grid->addWidget(button, i / columns, i % columns);
  }
  window->column()->addLayout(grid);
  window->column()->addStretch(1);
  window->show();
  return window;
}

PickerWindow* open_quick_replies(QWidget* parent, std::span<const std::string_view> replies,
                                 std::function<void(const QString&)> on_choice) {
  auto* window = new PickerWindow(parent, "Szybkie odpowiedzi", 280, 400);
  window->column()->addWidget(
      new ThemedLabel(window, "⚡ Szybkie odpowiedzi", {.font_size = 14, .bold = true}), 0,
      Qt::AlignHCenter);
  for (const std::string_view one : replies) {
    const QString reply = qt_text(one);
    auto* button = new ThemedButton(window, reply,
                                    {.fill = std::string(COLORS["bg_secondary"]),
                                     .hover = std::string(COLORS["card"]),
                                     .height = REPLY_BUTTON_HEIGHT,
                                     .font_size = 12});
    QObject::connect(button, &QPushButton::clicked, window, [window, on_choice, reply] {
      // Closing comes first so that on_choice runs with the modal window out of the way. Deletion
      // waits for the event loop, so the captured values still exist for the call.
      window->close();
      if (on_choice) on_choice(reply);
    });
    window->column()->addWidget(button);
  }
  // The stretch takes the spare height and keeps the close button at the bottom.
  window->column()->addStretch(1);
  auto* close = new ThemedButton(window, "Zamknij",
                                 {.fill = std::string(COLORS["danger"]),
                                  .hover = std::string(COLORS["danger_hover"]),
                                  .height = REPLY_BUTTON_HEIGHT});
  QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
  window->column()->addWidget(close);
  window->show();
  return window;
}

}  // namespace zorvex::ui
