#pragma once

#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLayout;

namespace zorvex::ui {

// One message of a conversation: the user's own at the right on the accent colour, the other
// side's at the left on the card colour, the text wrapped, the displayed time under it, and in a
// group the sender's name above.
class MessageBubble : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WRAP_WIDTH = 350;  // BUBBLE_WRAPLENGTH
  static constexpr int CORNER_RADIUS = 18;

  struct Content {
    QString text;
    QString time;  // as displayed
    bool own = false;
    std::optional<QString> sender = std::nullopt;  // shown above the bubble when given
  };

  MessageBubble(QWidget* parent, Content content);

  bool own() const { return own_; }
  bool highlighted() const { return highlighted_; }
  // The highlight colour while on, the bubble's own colour after.
  void set_highlighted(bool on);
  void set_time(const QString& time);
  // The message never reached the server.
  void mark_unsent();
  bool unsent() const { return unsent_ != nullptr; }

  QString text() const { return text_->text(); }
  QString time() const { return time_->text(); }
  ThemedFrame* frame() const { return frame_; }
  ThemedLabel* sender_label() const { return sender_; }

 private:
  bool own_;
  bool highlighted_ = false;
  ThemedFrame* frame_;
  ThemedLabel* text_;
  ThemedLabel* time_;
  ThemedLabel* sender_ = nullptr;
  ThemedLabel* unsent_ = nullptr;
};

// The bubbles among a layout's widgets, top to bottom.
std::vector<MessageBubble*> bubbles_in(const QLayout& layout);

}  // namespace zorvex::ui
