/*
 * A column without margins or spacing, whose clear() empties the layout before it hides, detaches
 * and later deletes the widgets.
 */
#include "ui/shell/content_area.h"

#include <QLayoutItem>
#include <QVBoxLayout>

namespace zorvex::ui {

ContentArea::ContentArea(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

void ContentArea::clear() {
  while (QLayoutItem* item = column_->takeAt(0)) delete item;
  // Deleting a layout item leaves its widget alive.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->hide();
    child->setParent(nullptr);
    child->deleteLater();
  }
}

}  // namespace zorvex::ui
