#pragma once

#include "ui/kit/themed_frame.h"

#include <string_view>

namespace zorvex {

namespace ui {
class ThemedLabel;
}

// The bottom line of the main area: a dot and the last word on the server's state.
class StatusBar : public ui::ThemedFrame {
  Q_OBJECT

 public:
  static constexpr int HEIGHT = 42;
  static constexpr const char* READY_TEXT = "🌌 GOTOWY DO DZIAŁANIA";

  explicit StatusBar(QWidget* parent);

  ui::ThemedLabel* label() const { return label_; }
  // `color` is a COLORS key, for the text and the dot alike.
  void set_status(const QString& text, std::string_view color);
  ui::ThemedFrame* dot() const { return dot_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::ThemedFrame* dot_;
  ui::ThemedLabel* label_;
};

}  // namespace zorvex
