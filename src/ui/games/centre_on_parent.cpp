#include "ui/games/centre_on_parent.h"

#include <QLayout>
#include <QWidget>

#include <cmath>

namespace zorvex::ui {

void centre_on_parent(QWidget& window, QWidget* parent) {
  if (parent == nullptr) return;
  if (window.layout() != nullptr) window.layout()->activate();
  const QWidget* outer = parent->window();
  const QPoint origin = outer->mapToGlobal(QPoint(0, 0));
  // Floor division, so that a window wider than its parent sits symmetrically too.
  const auto half_gap = [](int outer_size, int inner_size) {
    return static_cast<int>(std::floor((outer_size - inner_size) / 2.0));
  };
  window.move(origin.x() + half_gap(outer->width(), window.width()),
              origin.y() + half_gap(outer->height(), window.height()));
}

}  // namespace zorvex::ui
