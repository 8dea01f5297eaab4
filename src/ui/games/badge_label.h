#pragma once

#include <QColor>
#include <QLabel>

namespace zorvex::ui {

struct BadgeStyle {
  int font_size = 9;
  bool bold = true;
  QColor text_color = Qt::white;
  QColor fill;
  int corner_radius = 4;
  int padding_x = 6;
  int padding_y = 2;
};

// A short text on a rounded patch of colour, such as a card's age rating; painted directly
// rather than through a style sheet, for the same reason as RoundedPanel.
class BadgeLabel : public QLabel {
  Q_OBJECT

 public:
  BadgeLabel(QWidget* parent, const QString& text, BadgeStyle style);

  const BadgeStyle& badge_style() const { return style_; }
  void set_fill(QColor fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BadgeStyle style_;
};

}  // namespace zorvex::ui
