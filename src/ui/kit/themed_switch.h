#pragma once

#include <QAbstractButton>

namespace zorvex::ui {

// An on/off switch: a rounded track with a round knob, the accent colour when on, its text to
// the right. A checkable button, so clicking and the space key flip it and screen readers read
// its text and state.
class ThemedSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int TRACK_WIDTH = 36;
  static constexpr int TRACK_HEIGHT = 18;
  static constexpr int TEXT_GAP = 8;

  ThemedSwitch(QWidget* parent, const QString& text, bool on, int font_size = 13);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zorvex::ui
