#pragma once

#include "ui/kit/themed_frame.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace zorvex {

namespace ui {
class ThemedButton;
}

// A row of buttons of which exactly one is chosen, shown in the accent colour. Choosing another
// one tells the owner.
class SegmentedButtons : public ui::ThemedFrame {
  Q_OBJECT

 public:
  static constexpr int BUTTON_HEIGHT = 32;

  SegmentedButtons(QWidget* parent, const QStringList& labels,
                   std::function<void(int index)> on_change);

  int chosen() const { return chosen_; }
  // As a click on button `index`: nothing happens when it is the chosen one already.
  void choose(int index);
  const std::vector<ui::ThemedButton*>& buttons() const { return buttons_; }

 private:
  void show_chosen();

  std::vector<ui::ThemedButton*> buttons_;
  std::function<void(int index)> on_change_;
  int chosen_ = 0;
};

}  // namespace zorvex
