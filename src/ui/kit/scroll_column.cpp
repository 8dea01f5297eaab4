#include "ui/kit/scroll_column.h"

#include "ui/kit/style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLayoutItem>
#include <QPalette>
#include <QScrollBar>
#include <QVBoxLayout>

#include <set>

namespace zorvex::ui {
namespace {

// Widgets, and so their accessible interfaces, live on the UI thread alone.
std::set<QString>& plain_classes() {
  static std::set<QString> names;
  return names;
}

// Qt's own accessible scroll area (Qt 6.4) takes a child by index from a list it builds anew
// without checking the index, and its list shrinks when the vertical bar hides: a screen reader
// that asks for the children just after a filter change crashed the launcher. A scroll area is
// presented as a plain widget instead, whose children are taken with the bounds checked.
QAccessibleInterface* scroll_column_accessible(const QString& class_name, QObject* object) {
  if (!plain_classes().contains(class_name)) return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  return widget != nullptr ? new QAccessibleWidget(widget, QAccessible::Client) : nullptr;
}

}  // namespace

void present_plainly_to_screen_readers(const QMetaObject& type) {
  static const bool factory_installed =
      (QAccessible::installFactory(scroll_column_accessible), true);
  (void)factory_installed;
  plain_classes().insert(QString::fromLatin1(type.className()));
}

void apply_scroll_style(QAbstractScrollArea& area, const ScrollStyle& style) {
  area.setFrameShape(QFrame::NoFrame);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.viewport()->setAutoFillBackground(false);
  // The fill goes through the palette and the style sheet onto the scroll bar alone: a style
  // sheet on the area would reach every widget in the column, and restyling hundreds of cards
  // through it costs a third of their build time and memory.
  if (style.fill != "transparent") {
    QPalette fill = area.viewport()->palette();
    fill.setColor(QPalette::Window, QColor(QString::fromStdString(style.fill)));
    area.viewport()->setPalette(fill);
    area.viewport()->setAutoFillBackground(true);
  }
  StyleSheet bar(QScrollBar::staticMetaObject);
  bar.rule(":vertical")
      .set("background", "transparent")
      .set_px("width", ScrollColumn::BAR_WIDTH)
      .set_px("margin", 0)
      .rule("::handle:vertical")
      .set("background", style.bar)
      .set_px("border-radius", ScrollColumn::BAR_WIDTH / 2)
      .set_px("min-height", 30)
      .rule("::handle:vertical:hover")
      .set("background", style.bar_hover)
      .rule("::add-line:vertical")
      .set_px("height", 0)
      .rule("::sub-line:vertical")
      .set_px("height", 0)
      .rule("::add-page:vertical")
      .set("background", "none")
      .rule("::sub-page:vertical")
      .set("background", "none");
  area.verticalScrollBar()->setStyleSheet(bar.text());
}

ScrollColumn::ScrollColumn(QWidget* parent, ScrollStyle style)
    : QScrollArea(parent), content_(new QWidget), column_(new QVBoxLayout(content_)) {
  present_plainly_to_screen_readers(staticMetaObject);
  setWidgetResizable(true);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setAlignment(Qt::AlignTop);
  setWidget(content_);
  content_->setAutoFillBackground(false);
  apply_scroll_style(*this, style);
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

void ScrollColumn::scroll_to_bottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

}  // namespace zorvex::ui
