#pragma once

#include "ui/kit/theme.h"

#include <QLabel>

#include <string>

namespace zorvex::ui {

struct LabelStyle {
  int font_size = 13;
  bool bold = false;
  std::string text_color = std::string(COLORS["text"]);
  int wrap_width = 0;  // above 0: lines wrap at this width
  std::string fill = "transparent";
  int corner_radius = 0;
  int padding_x = 0;
  int padding_y = 0;
  int width = 0;  // 0: the text decides
  int height = 0;
};

// A label that shows its text as plain text, never as markup: names and messages from the
// server are shown exactly as they are.
class ThemedLabel : public QLabel {
  Q_OBJECT

 public:
  ThemedLabel(QWidget* parent, const QString& text, LabelStyle style = {});

  // Sets the text and the font's families for it (a colour emoji's font first where it asks
  // for one): use it in place of setText for texts that may hold an emoji.
  void set_text(const QString& text);
  void set_label_style(LabelStyle style);
  const LabelStyle& label_style() const { return style_; }

 private:
  LabelStyle style_;
};

}  // namespace zorvex::ui
