#pragma once

#include "ui/kit/theme.h"

#include <QScrollArea>

#include <string>

class QVBoxLayout;

namespace zorvex::ui {

struct ScrollStyle {
  std::string fill = "transparent";
  std::string bar = std::string(COLORS["text_muted"]);
  std::string bar_hover = std::string(COLORS["accent"]);
};

// A vertically scrolling column: widgets added to column() stand top to bottom and take the
// full width; the column scrolls when they are taller than the area.
class ScrollColumn : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int BAR_WIDTH = 10;

  explicit ScrollColumn(QWidget* parent, ScrollStyle style = {});

  QWidget* content() const { return content_; }
  QVBoxLayout* column() const { return column_; }

  // Takes every widget out of the column and destroys it once control returns to the event
  // loop, so a button inside may clear the column from its own click.
  void clear();
  // Shows the end of the column (as far as its layout has been done).
  void scroll_to_bottom();

 private:
  QWidget* content_;
  QVBoxLayout* column_;
};

}  // namespace zorvex::ui
