#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include <string>

namespace zorvex::ui {

// A label that shows a short text, typically one emoji, as a picture drawn once per text, size
// and colour for the whole process. Colour emoji are slow to measure and draw, and a store of a
// thousand cards shows the same few over and over. Its accessible name is the text.
class EmojiLabel : public QLabel {
  Q_OBJECT

 public:
  EmojiLabel(QWidget* parent, const QString& text, int font_size,
             const std::string& colour = "white");

  QString shown_text() const { return accessibleName(); }
  // Shows another text at the label's size and colour.
  void set_shown_text(const QString& text);

 private:
  int font_size_;
  QColor colour_;
};

}  // namespace zorvex::ui
