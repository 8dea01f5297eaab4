#pragma once

#include "ui/kit/theme.h"

#include <QPushButton>

#include <string>

namespace zorvex::ui {

struct ButtonStyle {
  std::string fill = std::string(COLORS["accent"]);
  std::string text_color = std::string(COLORS["text"]);
  std::string hover = std::string(COLORS["accent_hover"]);
  int width = 0;  // 0: the layout decides
  int min_width = 0;  // with no fixed width: at least this wide, wider when the text needs it
  int height = 0;
  int font_size = 13;
  bool bold = false;
  int corner_radius = 8;
  int border_width = 0;
  std::string border_color = "transparent";
};

// A push button whose accessible name stays its visible text.
class ThemedButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int PADDING = 4;  // between the text and the edge

  ThemedButton(QWidget* parent, const QString& text, ButtonStyle style = {});

  void set_button_style(ButtonStyle style);
  const ButtonStyle& button_style() const { return style_; }

 private:
  ButtonStyle style_;
};

}  // namespace zorvex::ui
