#pragma once

#include <QColor>
#include <QWidget>

namespace zorvex::ui {

// A rounded area in one colour, painted directly: the card is built a thousand times over in a
// store, and a style sheet per panel would cost more than the rest of the card.
class RoundedPanel : public QWidget {
  Q_OBJECT

 public:
  RoundedPanel(QWidget* parent, QColor fill, int corner_radius);

  QColor fill() const { return fill_; }
  void set_fill(QColor fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  int corner_radius_;
};

}  // namespace zorvex::ui
