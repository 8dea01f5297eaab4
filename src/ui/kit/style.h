#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>

struct QMetaObject;
class QWidget;

// The one place where style options become Qt styling: colour texts, fonts and style sheets.
namespace zorvex::ui {

// A colour as the views write it: "#rrggbb" or one of "white", "black", "transparent".
QString qt_text(std::string_view text);
QColor qt_color(std::string_view text);
QColor theme_color(std::string_view key);  // COLORS[key]

// The widget's current font (the application's families) at a size in points.
QFont sized_font(QFont font, int point_size, bool bold);

// Fixes the width and the height that are given (above 0); the layout decides the others.
void fix_size(QWidget& widget, int width, int height);

// The style sheet of one themed widget. Its rules select the widget's own class, so they
// style the widget itself and never leak into children of other classes.
class StyleSheet {
 public:
  explicit StyleSheet(const QMetaObject& widget_class);

  // Starts the rule for a pseudo-state or sub-control, e.g. ":hover", "::handle:vertical".
  StyleSheet& rule(std::string_view suffix);
  // Starts a rule for another selector inside the widget, e.g. "QScrollBar:vertical".
  StyleSheet& nested_rule(std::string_view selector);

  StyleSheet& set(std::string_view property, std::string_view value);
  StyleSheet& set_px(std::string_view property, int pixels);
  StyleSheet& set_border(int width, std::string_view colour);

  QString text() const;

 private:
  void open(std::string selector);

  std::string class_selector_;
  std::string text_;
};

}  // namespace zorvex::ui
