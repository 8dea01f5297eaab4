/*
 * Builds the row for writing a message: a rounded field with the entry and the emoji button, then
 * the send button. A click on send and Return in the entry run the same handler, which calls
 * on_send unless a send is under way. The owner marks the start and end of a send through
 * set_sending().
 */
#include "ui/social/chat_input.h"

#include "ui/kit/themed_button.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_frame.h"

#include <QHBoxLayout>

namespace zorvex::ui {

ChatInput::ChatInput(QWidget* parent, std::function<void()> on_send,
                     std::function<void()> on_emoji)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 4);
  row->setSpacing(8);

  auto* field = new ThemedFrame(
      this, {.fill = std::string(COLORS["bg_secondary"]), .corner_radius = FIELD_RADIUS});
  auto* field_row = new QHBoxLayout(field);
  field_row->setContentsMargins(FIELD_RADIUS / 2, 0, 4, 0);
  entry_ = new ThemedEntry(field, "Napisz wiadomość...",
                           {.height = ENTRY_HEIGHT, .fill = "transparent", .border_width = 0});
  field_row->addWidget(entry_, 1);
  emoji_ = new ThemedButton(field, "😀",
                            {.fill = "transparent",
                             .hover = std::string(COLORS["card"]),
                             .width = EMOJI_BUTTON_SIZE,
                             .height = EMOJI_BUTTON_SIZE,
                             .font_size = 16,
                             .corner_radius = EMOJI_BUTTON_SIZE / 2});
  field_row->addWidget(emoji_);
  row->addWidget(field, 1);

  send_ = new ThemedButton(this, "➤",
                           {.text_color = "black",
                            .width = SEND_BUTTON_SIZE,
                            .height = SEND_BUTTON_SIZE,
                            .font_size = 18,
                            .bold = true,
                            .corner_radius = 22});
  row->addWidget(send_);

  // The handler does not set sending_ itself: until set_sending(true) is called, a second click or
  // Return calls on_send again.
  const auto send = [this, on_send = std::move(on_send)] {
    if (!sending_ && on_send) on_send();
  };
  // Each connection keeps its own copy of the handler and of on_send, while both read the one
  // sending_ through `this`.
  QObject::connect(send_, &QPushButton::clicked, this, send);
  QObject::connect(entry_, &QLineEdit::returnPressed, this, send);
  QObject::connect(emoji_, &QPushButton::clicked, this, [on_emoji = std::move(on_emoji)] {
    if (on_emoji) on_emoji();
  });
}

// Only the button is disabled. The entry stays editable, so the next message can be typed
// meanwhile, and sending_ is what holds back Return.
void ChatInput::set_sending(bool sending) {
  sending_ = sending;
  send_->setText(sending ? "⏳" : "➤");
  send_->setEnabled(!sending);
}

// Text typed in the meantime wins: the entry is filled only when it is empty, and even a single
// space counts as text.
void ChatInput::restore_text(const QString& text) {
  if (entry_->text().isEmpty()) entry_->setText(text);
}

}  // namespace zorvex::ui
