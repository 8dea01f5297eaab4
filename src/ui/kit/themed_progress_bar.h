#pragma once

#include <QProgressBar>

namespace zorvex::ui {

// A rounded bar in the accent colour on `bg_secondary`, from 0 to 100, without its own text:
// the dialogs show the percentage in a label beside it.
class ThemedProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  ThemedProgressBar(QWidget* parent, int width, int height);
};

}  // namespace zorvex::ui
