/*
 * Builds a plain-text box whose look and height are set once, in the constructor.
 */
#include "ui/kit/read_only_text.h"

#include "ui/kit/style.h"
#include "ui/kit/theme.h"

namespace zorvex::ui {
namespace {

constexpr int CORNER_RADIUS = 8;

}  // namespace

ReadOnlyText::ReadOnlyText(QWidget* parent, const QString& text, int height, int font_size)
    : QPlainTextEdit(text, parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Nothing lies out of reach without this bar: QPlainTextEdit by default breaks even a word
  // longer than the line.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFixedHeight(height);
  setFont(sized_font(font(), font_size, false));
  StyleSheet sheet(staticMetaObject);
  sheet.set("background-color", COLORS["card"])
      .set("color", COLORS["text"])
      .set_px("border-radius", CORNER_RADIUS)
      .set("border", "none");
  setStyleSheet(sheet.text());
}

}  // namespace zorvex::ui
