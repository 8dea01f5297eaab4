#pragma once

#include <QDialog>

#include <string_view>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zorvex {

// The look of the launcher's exit and self-update dialogs: plain, not themed, always on top,
// fixed in size and centred on the screen, with a large emoji, a heading and plain lines.
class PlainDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* BACKGROUND = "#1a1a2e";
  static constexpr const char* HEADING_COLOR = "#00d4ff";
  static constexpr const char* TEXT_COLOR = "#aaaaaa";
  static constexpr const char* QUIET_COLOR = "#666666";
  static constexpr int EMOJI_SIZE = 60;
  static constexpr int HEADING_SIZE = 20;
  static constexpr int NUMBER_SIZE = 48;

  PlainDialog(QWidget* parent, const QString& title, QSize size);

 protected:
  QVBoxLayout* column() const { return column_; }

  QLabel* add_emoji(const QString& emoji);
  QLabel* add_heading(const QString& text);
  QLabel* add_line(const QString& text, int point_size, std::string_view color = TEXT_COLOR,
                   bool bold = false);
  // A button as wide as `characters` average characters of its font.
  QPushButton* add_button(const QString& text, std::string_view fill, std::string_view text_color,
                          int point_size, int characters, bool bold = false);

  static void set_color(QLabel& label, std::string_view color);

  void showEvent(QShowEvent* event) override;

 private:
  void centre_on_screen();

  QVBoxLayout* column_;
};

}  // namespace zorvex
