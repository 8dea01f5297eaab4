/*
 * Styles a fixed-size combo box through a style sheet, hands each change of its text to the
 * owner's callback, and paints its own arrow over the finished control.
 */
#include "app/views/option_menu.h"

#include "ui/kit/style.h"
#include "ui/kit/theme.h"

#include <QPainter>

namespace zorvex {
namespace {

// Shared by the style sheet's drop-down width and the painted arrow's cell, so the two stay
// aligned.
constexpr int ARROW_WIDTH = 24;

}  // namespace

OptionMenu::OptionMenu(QWidget* parent, const QStringList& choices,
                       std::function<void(const QString& choice)> on_change)
    : QComboBox(parent) {
  addItems(choices);
  setCursor(Qt::PointingHandCursor);
  ui::StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", ui::COLORS["accent"])
      .set("color", "black")
      .set_px("border-radius", 8)
      .set("border", "none")
      .set("padding", "4px 10px")
      .rule(":hover")
      .set("background-color", ui::COLORS["accent_hover"])
      .rule("::drop-down")
      .set("border", "none")
      .set_px("width", ARROW_WIDTH)
      .nested_rule("QAbstractItemView")
      .set("background-color", ui::COLORS["card"])
      .set("color", ui::COLORS["text"])
      .set("selection-background-color", ui::COLORS["accent"])
      .set("selection-color", "black");
  setStyleSheet(sheet.text());
  setFont(ui::sized_font(font(), 13, true));
  ui::fix_size(*this, WIDTH, HEIGHT);
  // Connected after the items are added: filling an empty combo box selects its first item and
  // emits this signal, which would otherwise call the owner during construction.
  connect(this, &QComboBox::currentTextChanged, this,
          [on_change = std::move(on_change)](const QString& choice) {
            if (on_change) on_change(choice);
          });
}

void OptionMenu::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  // The style sheet leaves the drop-down without an arrow; the menu draws its own.
  QPainter painter(this);
  painter.setPen(Qt::black);
  // The cell hugs the right edge: at a width of 200 it starts at x = 176.
  painter.drawText(QRect(width() - ARROW_WIDTH, 0, ARROW_WIDTH, height()), Qt::AlignCenter,
                   QStringLiteral("▼"));
}

}  // namespace zorvex
