/*
 * Positions widgets from stored placements each time the layout receives an area. place()
 * registers a widget and raises it, and setGeometry() then walks the entries in the order they
 * were added. That order matters twice: it sets the stacking, and a neighbour named in a placement
 * must already have its new geometry.
 */
#include "ui/games/place_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>

namespace zorvex::ui {
namespace {

// Turns an anchor point into a starting edge along one axis. For point 100 and extent 40 the start
// is 60 with the high flag, 100 with the low one and 80 with neither, which means centred.
int aligned_start(int anchor_at, int extent, Qt::Alignment anchor, Qt::Alignment low,
                  Qt::Alignment high) {
  if (anchor & high) return anchor_at - extent;
  if (anchor & low) return anchor_at;
  return anchor_at - extent / 2;
}

}  // namespace

PlaceLayout::PlaceLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// Deletes the layout items; the widgets themselves belong to their parent widget.
PlaceLayout::~PlaceLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void PlaceLayout::place(QWidget* widget, Placement placement) {
  addChildWidget(widget);
  widget->raise();
  entries_.append({new QWidgetItem(widget), placement});
  invalidate();
}

void PlaceLayout::addItem(QLayoutItem* item) { entries_.append({item, Placement{}}); }

QLayoutItem* PlaceLayout::itemAt(int index) const {
  return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* PlaceLayout::takeAt(int index) {
  if (index < 0 || index >= entries_.size()) return nullptr;
  return entries_.takeAt(index).item;
}

int PlaceLayout::count() const { return static_cast<int>(entries_.size()); }

QSize PlaceLayout::sizeHint() const { return minimumSize(); }

// Asks for no room, so the children do not force a size on the parent.
QSize PlaceLayout::minimumSize() const { return {0, 0}; }

void PlaceLayout::setGeometry(const QRect& area) {
  QLayout::setGeometry(area);
  for (const Entry& entry : entries_) {
    const Placement& p = entry.placement;
    if (p.fill) {
      entry.item->setGeometry(area);
      continue;
    }
    QSize size = entry.item->sizeHint();
    const int x = area.x() + static_cast<int>(std::lround(area.width() * p.rel_x));
    const int y = area.y() + static_cast<int>(std::lround(area.height() * p.rel_y)) + p.offset_y;
    int left = aligned_start(x, size.width(), p.anchor, Qt::AlignLeft, Qt::AlignRight);
    // QRect's right() is the last pixel inside, hence the 1: a neighbour at 10 with width 50 and a
    // gap of 8 gives a start of at least 68.
    if (p.starts_after != nullptr)
      left = std::max(left, p.starts_after->geometry().right() + 1 + p.gap);
    if (p.ends_before != nullptr) {
      // With left at 68, a neighbour at 300 and a gap of 8, 224 pixels remain. A wider hint is cut
      // to that, but not below the item's minimum width, which may then overlap the neighbour.
      const int room = p.ends_before->geometry().left() - p.gap - left;
      size.setWidth(std::max(entry.item->minimumSize().width(), std::min(size.width(), room)));
    }
    entry.item->setGeometry(
        QRect(left, aligned_start(y, size.height(), p.anchor, Qt::AlignTop, Qt::AlignBottom),
              size.width(), size.height()));
  }
}

}  // namespace zorvex::ui
