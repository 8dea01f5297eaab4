#pragma once

#include <QWidget>

class QVBoxLayout;

namespace zorvex::ui {

// The part of the main window that one view at a time fills. A view adds its widgets to
// column(); switching views empties it.
class ContentArea : public QWidget {
  Q_OBJECT

 public:
  explicit ContentArea(QWidget* parent);

  QVBoxLayout* column() const { return column_; }

  // Destroys the current view once control returns to the event loop, so that a button of the
  // view may switch away from it in its own click.
  void clear();

 private:
  QVBoxLayout* column_;
};

}  // namespace zorvex::ui
