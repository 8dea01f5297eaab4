#pragma once

#include "ui/kit/themed_frame.h"

#include <QString>

#include <functional>
#include <string>

class QHBoxLayout;

namespace zorvex::ui {

class ThemedButton;
class ThemedLabel;

// The header of a conversation page: the back button, a round avatar, the title above a
// smaller line, and the page's own buttons at the right.
class ChatHeader : public ThemedFrame {
  Q_OBJECT

 public:
  static constexpr int HEIGHT = 70;
  static constexpr int BUTTON_SIZE = 40;
  static constexpr int AVATAR_SIZE = 45;

  ChatHeader(QWidget* parent, const QString& avatar, const QString& title,
             std::function<void()> on_back);

  ThemedLabel* title() const { return title_; }
  ThemedLabel* subtitle() const { return subtitle_; }
  ThemedButton* back_button() const { return back_; }
  // A 40×40 button at the right, after the ones added before.
  ThemedButton* add_button(const QString& text, std::function<void()> on_click,
                           std::string hover = {});

 private:
  QHBoxLayout* row_;
  ThemedButton* back_;
  ThemedLabel* title_;
  ThemedLabel* subtitle_;
};

}  // namespace zorvex::ui
