/*
 * Turns texts, theme keys and style options into Qt strings, colours, fonts and style sheets. A
 * StyleSheet grows a single string: the constructor opens a rule for the widget's class, the
 * setters append to whichever rule was opened last, and opening another closes the one before. So
 * the order of calls decides which rule a property lands in.
 */
#include "ui/kit/style.h"

#include "ui/kit/theme.h"

#include <QMetaObject>
#include <QWidget>

#include <fmt/format.h>

namespace zorvex::ui {

QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor qt_color(std::string_view text) { return QColor(qt_text(text)); }

QColor theme_color(std::string_view key) { return qt_color(COLORS[key]); }

QFont sized_font(QFont font, int point_size, bool bold) {
  // Qt accepts only point sizes above 0.
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

void fix_size(QWidget& widget, int width, int height) {
  if (width > 0) widget.setFixedWidth(width);
  if (height > 0) widget.setFixedHeight(height);
}

StyleSheet::StyleSheet(const QMetaObject& widget_class) {
  // Style sheets name a class inside a namespace with "--" in place of "::".
  for (std::string_view name = widget_class.className(); !name.empty();) {
    // "zorvex::ui::ThemedButton" becomes "zorvex--ui--ThemedButton": two passes append a part and
    // "--", and the third finds no separator and stops.
    const auto separator = name.find("::");
    class_selector_ += name.substr(0, separator);
    if (separator == std::string_view::npos) break;
    class_selector_ += "--";
    name.remove_prefix(separator + 2);
  }
  open(class_selector_);
}

void StyleSheet::open(std::string selector) {
  // The text is empty only for the constructor's first rule, when there is nothing to close.
  if (!text_.empty()) text_ += " }\n";
  text_ += selector + " {";
}

StyleSheet& StyleSheet::rule(std::string_view suffix) {
  open(class_selector_ + std::string(suffix));
  return *this;
}

StyleSheet& StyleSheet::nested_rule(std::string_view selector) {
  // The space makes this a descendant selector, whereas rule() attaches its suffix to the class
  // itself.
  open(class_selector_ + " " + std::string(selector));
  return *this;
}

StyleSheet& StyleSheet::set(std::string_view property, std::string_view value) {
  text_ += fmt::format(" {}: {};", property, value);
  return *this;
}

StyleSheet& StyleSheet::set_px(std::string_view property, int pixels) {
  return set(property, fmt::format("{}px", pixels));
}

StyleSheet& StyleSheet::set_border(int width, std::string_view colour) {
  return width > 0 ? set("border", fmt::format("{}px solid {}", width, colour))
                   : set("border", "none");
}

// The last brace goes onto a copy, so the sheet can still be extended after it is read.
QString StyleSheet::text() const { return qt_text(text_ + " }"); }

}  // namespace zorvex::ui
