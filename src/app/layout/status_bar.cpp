/*
 * Draws a small dot beside one line of text and recolours both together. The label sits in the row
 * layout, while the dot stays outside it and is placed by hand in `resizeEvent`. Until the first
 * `set_status` the two differ in colour: the dot starts with "success", the text with
 * "text_secondary".
 */
#include "app/layout/status_bar.h"

#include "ui/kit/themed_label.h"

#include <QHBoxLayout>

namespace zorvex {
namespace {

constexpr int DOT_SIZE = 8;
constexpr int DOT_LEFT = 15;
// Must stay clear of the dot, which ends at DOT_LEFT + DOT_SIZE = 15 + 8 = 23 and so leaves 7 px
// before this margin.
constexpr int TEXT_LEFT = 30;
constexpr int TEXT_SIZE = 11;

}  // namespace

StatusBar::StatusBar(QWidget* parent)
    : ui::ThemedFrame(parent, {.fill = std::string(ui::COLORS["card"]),
                               .corner_radius = 10,
                               .border_width = 1,
                               .border_color = std::string(ui::COLORS["border"])}) {
  setFixedHeight(HEIGHT);
  dot_ = new ui::ThemedFrame(this, {.fill = std::string(ui::COLORS["success"]),
                                    .corner_radius = DOT_SIZE / 2});
  dot_->setFixedSize(DOT_SIZE, DOT_SIZE);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(TEXT_LEFT, 0, TEXT_LEFT, 0);
  label_ = new ui::ThemedLabel(this, READY_TEXT,
                               {.font_size = TEXT_SIZE,
                                .bold = true,
                                .text_color = std::string(ui::COLORS["text_secondary"])});
  row->addWidget(label_, 1, Qt::AlignVCenter);
}

void StatusBar::set_status(const QString& text, std::string_view color) {
  label_->setText(text);
  // Changes a copy of the current style, so the font size and weight set in the constructor
  // survive the new colour.
  ui::LabelStyle style = label_->label_style();
  style.text_color = std::string(ui::COLORS[color]);
  label_->set_label_style(std::move(style));
  // The dot tells the same as the text: green online, amber offline, red on a failure.
  ui::FrameStyle dot = dot_->frame_style();
  dot.fill = std::string(ui::COLORS[color]);
  dot_->set_frame_style(std::move(dot));
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  ui::ThemedFrame::resizeEvent(event);
  // Centres the dot vertically: (42 - 8) / 2 = 17. Qt sends a pending resize event before a widget
  // is first shown, so the dot is in place by then.
  dot_->move(DOT_LEFT, (height() - DOT_SIZE) / 2);
}

}  // namespace zorvex
