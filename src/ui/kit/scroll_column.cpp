#include "ui/kit/scroll_column.h"

#include "ui/kit/style.h"

#include <QLayoutItem>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zorvex::ui {

ScrollColumn::ScrollColumn(QWidget* parent, ScrollStyle style)
    : QScrollArea(parent), content_(new QWidget), column_(new QVBoxLayout(content_)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setAlignment(Qt::AlignTop);
  setWidget(content_);
  viewport()->setAutoFillBackground(false);
  content_->setAutoFillBackground(false);

  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", style.fill)
      .set("border", "none")
      .nested_rule("QScrollBar:vertical")
      .set("background", "transparent")
      .set_px("width", BAR_WIDTH)
      .set_px("margin", 0)
      .nested_rule("QScrollBar::handle:vertical")
      .set("background", style.bar)
      .set_px("border-radius", BAR_WIDTH / 2)
      .set_px("min-height", 30)
      .nested_rule("QScrollBar::handle:vertical:hover")
      .set("background", style.bar_hover)
      .nested_rule("QScrollBar::add-line:vertical")
      .set_px("height", 0)
      .nested_rule("QScrollBar::sub-line:vertical")
      .set_px("height", 0)
      .nested_rule("QScrollBar::add-page:vertical")
      .set("background", "none")
      .nested_rule("QScrollBar::sub-page:vertical")
      .set("background", "none");
  setStyleSheet(sheet.text());
}

void ScrollColumn::clear() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace zorvex::ui
