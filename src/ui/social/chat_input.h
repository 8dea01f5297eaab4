#pragma once

#include <QWidget>

#include <functional>

namespace zorvex::ui {

class ThemedButton;
class ThemedEntry;

// The row under a conversation: a rounded field with the text box ("Napisz wiadomość...",
// Enter sends) and the emoji button, and the send button beside it.
class ChatInput : public QWidget {
  Q_OBJECT

 public:
  static constexpr int ENTRY_HEIGHT = 45;
  static constexpr int FIELD_RADIUS = 25;
  static constexpr int EMOJI_BUTTON_SIZE = 40;
  static constexpr int SEND_BUTTON_SIZE = 45;

  ChatInput(QWidget* parent, std::function<void()> on_send, std::function<void()> on_emoji);

  ThemedEntry* entry() const { return entry_; }
  ThemedButton* send_button() const { return send_; }
  ThemedButton* emoji_button() const { return emoji_; }

  // While sending the button shows "⏳" and takes no clicks, and Enter sends nothing.
  void set_sending(bool sending);
  bool sending() const { return sending_; }
  // Gives the text back to the box when the user has not typed anything new meanwhile.
  void restore_text(const QString& text);

 private:
  ThemedEntry* entry_;
  ThemedButton* emoji_;
  ThemedButton* send_;
  bool sending_ = false;
};

}  // namespace zorvex::ui
