/*
 * Builds a fixed-size dialog as one centred column: the constructor sets the window flags,
 * background and margins, and each add_ method appends a widget below the earlier ones, so the
 * order of calls is the order on screen. The returned pointers let a subclass change a widget
 * later, while the dialog stays its parent and destroys it. Each show centres the window anew.
 */
#include "app/exit/plain_dialog.h"

#include "ui/kit/style.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <fmt/format.h>

namespace zorvex {
namespace {

constexpr int BUTTON_PADDING = 12;

// The text family closest to the dialogs' design font among those installed; emoji come from
// the colour emoji font.
const QStringList TEXT_FAMILIES = {"DejaVu Sans", "Noto Color Emoji", "Symbola"};
const QStringList EMOJI_FAMILIES = {"Noto Color Emoji", "DejaVu Sans"};
// Without the colour font, an emoji on a button is drawn in the button's text colour: the red
// "❌" of "❌ Anuluj" would vanish on the button's red.
const QStringList BUTTON_FAMILIES = {"DejaVu Sans", "Symbola"};

QFont plain_font(const QStringList& families, int point_size, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

}  // namespace

PlainDialog::PlainDialog(QWidget* parent, const QString& title, QSize size)
    : QDialog(parent), column_(new QVBoxLayout(this)) {
  setWindowTitle(title);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFixedSize(size);
  // The window colour of the palette set below is painted through this flag.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(BACKGROUND));
  setPalette(palette);
  column_->setContentsMargins(20, 15, 20, 15);
  column_->setSpacing(6);
}

QLabel* PlainDialog::add_emoji(const QString& emoji) {
  auto* label = new QLabel(emoji, this);
  label->setFont(plain_font(EMOJI_FAMILIES, EMOJI_SIZE, false));
  set_color(*label, "white");
  label->setAlignment(Qt::AlignCenter);
  column_->addWidget(label);
  return label;
}

QLabel* PlainDialog::add_heading(const QString& text) {
  return add_line(text, HEADING_SIZE, HEADING_COLOR, true);
}

QLabel* PlainDialog::add_line(const QString& text, int point_size, std::string_view color,
                              bool bold) {
  auto* label = new QLabel(text, this);
  // Plain text keeps Qt from detecting markup, so a line containing tags is shown literally.
  label->setTextFormat(Qt::PlainText);
  label->setFont(plain_font(TEXT_FAMILIES, point_size, bold));
  set_color(*label, color);
  label->setAlignment(Qt::AlignCenter);
  column_->addWidget(label);
  return label;
}

QPushButton* PlainDialog::add_button(const QString& text, std::string_view fill,
                                     std::string_view text_color, int point_size, int characters,
                                     bool bold) {
  auto* button = new QPushButton(text, this);
  const QFont font = plain_font(BUTTON_FAMILIES, point_size, bold);
  button->setFont(font);
  // The padding is added on both sides, matching the style sheet below: 15 characters averaging 8
  // pixels give 15 * 8 + 2 * 12 = 144.
  button->setFixedWidth(QFontMetrics(font).averageCharWidth() * characters + 2 * BUTTON_PADDING);
  button->setCursor(Qt::PointingHandCursor);
  // Doubled braces are fmt's escape for the literal braces of the style sheet.
  button->setStyleSheet(ui::qt_text(fmt::format(
      "QPushButton {{ background-color: {}; color: {}; border: none; padding: 6px {}px; }}", fill,
      text_color, BUTTON_PADDING)));
  // Otherwise Enter could press the button, as QDialog gives its push buttons auto-default
  // behaviour.
  button->setAutoDefault(false);
  column_->addWidget(button, 0, Qt::AlignHCenter);
  return button;
}

// Replaces the label's whole style sheet, so it can be called repeatedly; the font survives
// because it is set separately.
void PlainDialog::set_color(QLabel& label, std::string_view color) {
  label.setStyleSheet(ui::qt_text(fmt::format("QLabel {{ color: {}; }}", color)));
}

void PlainDialog::showEvent(QShowEvent* event) {
  centre_on_screen();
  QDialog::showEvent(event);
}

void PlainDialog::centre_on_screen() {
  const QScreen* target = screen();
  if (target == nullptr) return;
  const QRect area = target->geometry();
  // The screen's own origin counts on a multi-monitor desktop: a 450-wide dialog on a 1920-wide
  // screen starting at x = 1920 goes to 1920 + 735 = 2655.
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

}  // namespace zorvex
