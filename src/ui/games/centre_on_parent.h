#pragma once

class QWidget;

namespace zorvex::ui {

// Moves a window, once laid out, to the middle of its parent's window (left = parent's left +
// (parent's width − own width) // 2, top likewise). Nothing without a parent.
void centre_on_parent(QWidget& window, QWidget* parent);

}  // namespace zorvex::ui
