#pragma once

#include <QCheckBox>

namespace zorvex::ui {

// A check box in the launcher's colours: the text in `text`, the box ticked in the accent.
class ThemedCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  ThemedCheckBox(QWidget* parent, const QString& text, bool checked, int font_size = 13);
};

}  // namespace zorvex::ui
