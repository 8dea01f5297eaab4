/*
 * Draws one chat message: an optional sender name above a rounded frame that holds the text and
 * the time. Ownership is fixed when the bubble is built and decides side and colours; highlight,
 * time and the unsent mark can change later. bubbles_in finds the bubbles of a layout again, in
 * layout order.
 */
#include "ui/social/message_bubble.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace zorvex::ui {
namespace {

constexpr int PADDING_X = 12;
constexpr int PADDING_Y = 8;
constexpr int SIDE_MARGIN = 10;

// The highlight wins over ownership, so switching it off needs own again to find the normal
// colour.
std::string fill_of(bool own, bool highlighted) {
  if (highlighted) return std::string(COLORS["warning"]);
  return std::string(own ? COLORS["accent"] : COLORS["card"]);
}

}  // namespace

MessageBubble::MessageBubble(QWidget* parent, Content content)
    : QWidget(parent), own_(content.own) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
  column->setSpacing(2);
  const Qt::Alignment side = own_ ? Qt::AlignRight : Qt::AlignLeft;
  if (content.sender) {
    sender_ = new ThemedLabel(
        this, *content.sender,
        {.font_size = 10, .text_color = std::string(own_ ? COLORS["accent"] : COLORS["info"])});
    column->addWidget(sender_, 0, side);
  }

  frame_ = new ThemedFrame(this, {.fill = fill_of(own_, false), .corner_radius = CORNER_RADIUS});
  auto* inside = new QVBoxLayout(frame_);
  inside->setContentsMargins(PADDING_X, PADDING_Y, PADDING_X, PADDING_Y);
  inside->setSpacing(2);
  text_ = new ThemedLabel(frame_, content.text,
                          {.font_size = 13,
                           .text_color = own_ ? "black" : std::string(COLORS["text"]),
                           .wrap_width = WRAP_WIDTH});
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A wrapped label asks for no width of its own: it gets the width its longest line needs, up
  // to the wrap width, and the height of its lines follows from that.
  const QFontMetrics metrics(text_->font());
  int widest = 0;
  for (const QString& line : content.text.split('\n'))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  // Two pixels are added to the longest line: 100 pixels of text give a label 102 wide, unless
  // WRAP_WIDTH is smaller.
  const int width = std::min(widest + 2, WRAP_WIDTH);
  text_->setFixedSize(width, text_->heightForWidth(width));
  inside->addWidget(text_);
  time_ = new ThemedLabel(frame_, content.time,
                          {.font_size = 9, .text_color = std::string(COLORS["text_muted"])});
  inside->addWidget(time_);
  column->addWidget(frame_, 0, side);
}

void MessageBubble::set_highlighted(bool on) {
  highlighted_ = on;
  // Starts from the current style so that the corner radius and the other settings survive the
  // change of fill.
  FrameStyle style = frame_->frame_style();
  style.fill = fill_of(own_, on);
  frame_->set_frame_style(style);
}

void MessageBubble::set_time(const QString& time) { time_->setText(time); }

void MessageBubble::mark_unsent() {
  // Repeated calls add no second label; nothing here takes the mark away again.
  if (unsent_ == nullptr) {
    unsent_ = new ThemedLabel(frame_, "❌ Nie wysłano",
                              {.font_size = 9, .bold = true,
                               .text_color = std::string(COLORS["danger"])});
    frame_->layout()->addWidget(unsent_);
  }
}

std::vector<MessageBubble*> bubbles_in(const QLayout& layout) {
  std::vector<MessageBubble*> shown;
  for (int i = 0; i < layout.count(); ++i)
    if (auto* bubble = qobject_cast<MessageBubble*>(layout.itemAt(i)->widget())) shown.push_back(bubble);
  return shown;
}

}  // namespace zorvex::ui
