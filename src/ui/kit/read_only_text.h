#pragma once

#include <QPlainTextEdit>

namespace zorvex::ui {

// A read-only, word-wrapped box of plain text on a `card` panel, of a fixed height, scrolling
// when its text is longer: a game's description, an update's changelog.
class ReadOnlyText : public QPlainTextEdit {
  Q_OBJECT

 public:
  ReadOnlyText(QWidget* parent, const QString& text, int height, int font_size);
};

}  // namespace zorvex::ui
