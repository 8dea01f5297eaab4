#pragma once

#include "ui/kit/theme.h"

#include <QScrollArea>

#include <string>

class QAbstractScrollArea;
class QVBoxLayout;

namespace zorvex::ui {

struct ScrollStyle {
  std::string fill = "transparent";
  std::string bar = std::string(COLORS["text_muted"]);
  std::string bar_hover = std::string(COLORS["accent"]);
};

// Gives `area` the launcher's look: no frame, no horizontal bar, the thin themed vertical bar,
// and the fill on the viewport alone.
void apply_scroll_style(QAbstractScrollArea& area, const ScrollStyle& style);

// Screen readers see scroll areas of class `type` (and of classes derived from it) as plain
// widgets whose children are taken with the bounds checked (see scroll_column.cpp for why).
void present_plainly_to_screen_readers(const QMetaObject& type);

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
