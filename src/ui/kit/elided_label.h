#pragma once

#include <QLabel>

#include <string_view>

namespace zorvex::ui {

// A one-line label for a text that may be longer than its room (a game's name on a card or in
// a window's header): what does not fit is cut and replaced by "…", and the tooltip then holds
// the whole text. text() and the accessible name stay the whole text; it asks for the room of
// the whole text but gives way down to the width of "…".
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  ElidedLabel(QWidget* parent, const QString& text);
  // In the widget's font at `font_size` points and in `colour` ("#rrggbb" or a colour name),
  // set through the font and the palette: no style sheet, so a thousand of them stay cheap.
  ElidedLabel(QWidget* parent, const QString& text, int font_size, bool bold,
              std::string_view colour);

  // Change the text through here: QLabel::setText would not cut it to the room.
  void set_full_text(const QString& text);
  // "#rrggbb" or a colour name, through the palette.
  void set_text_colour(std::string_view colour);
  // A text wider than the room is first shown in smaller type, down to `points`, and only then
  // shortened: a title keeps its whole name where a few points less make it fit.
  void shrink_down_to(int points);

  // What the label shows at its present width.
  const QString& shown_text() const { return shown_; }
  bool elided() const { return shown_ != text(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void elide();
  void fit_type_size(int room);

  QString shown_;
  int largest_points_ = 0;   // the type size asked for; 0: the size never changes
  int smallest_points_ = 0;
};

}  // namespace zorvex::ui
