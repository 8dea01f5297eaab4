/*
 * Lays out a row of fixed height: the back button, the avatar, then the title over the subtitle,
 * with further buttons appended by add_button(). Only the names column stretches, so it takes the
 * spare width and keeps those buttons at the right edge. Clicks are passed on to the callbacks the
 * owner hands in.
 */
#include "ui/social/chat_header.h"

#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex::ui {

ChatHeader::ChatHeader(QWidget* parent, const QString& avatar, const QString& title,
                       std::function<void()> on_back)
    : ThemedFrame(parent, {.fill = std::string(COLORS["bg_secondary"])}),
      row_(new QHBoxLayout(this)) {
  setFixedHeight(HEIGHT);
  row_->setContentsMargins(10, 0, 10, 0);
  row_->setSpacing(10);
  back_ = new ThemedButton(this, "←",
                           {.fill = "transparent",
                            .hover = std::string(COLORS["card"]),
                            .width = BUTTON_SIZE,
                            .height = BUTTON_SIZE,
                            .font_size = 20,
                            .bold = true});
  // An empty on_back makes the click do nothing; calling an empty std::function would throw.
  QObject::connect(back_, &QPushButton::clicked, this, [on_back = std::move(on_back)] {
    if (on_back) on_back();
  });
  row_->addWidget(back_);

  // The radius is half the side in whole numbers, 45 / 2 = 22, which makes the square label look
  // round.
  auto* circle = new ThemedLabel(this, avatar,
                                 {.font_size = 22,
                                  .fill = std::string(COLORS["accent"]),
                                  .corner_radius = AVATAR_SIZE / 2,
                                  .width = AVATAR_SIZE,
                                  .height = AVATAR_SIZE});
  circle->setAlignment(Qt::AlignCenter);
  row_->addWidget(circle);

  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  title_ = new ThemedLabel(this, title, {.font_size = 18, .bold = true});
  // Starts empty; the owner reaches it through subtitle().
  subtitle_ = new ThemedLabel(this, {}, {.font_size = 11});
  names->addWidget(title_);
  names->addWidget(subtitle_);
  row_->addLayout(names, 1);
}

// The order of calls is the order from left to right. An empty `hover` falls back to the
// accent_hover colour. The header is the button's parent and deletes it, so the returned pointer
// must not outlive the header.
ThemedButton* ChatHeader::add_button(const QString& text, std::function<void()> on_click,
                                     std::string hover) {
  auto* button = new ThemedButton(
      this, text,
      {.fill = std::string(COLORS["card"]),
       .hover = hover.empty() ? std::string(COLORS["accent_hover"]) : std::move(hover),
       .width = BUTTON_SIZE,
       .height = BUTTON_SIZE,
       .font_size = 16});
  QObject::connect(button, &QPushButton::clicked, this, std::move(on_click));
  row_->addWidget(button);
  return button;
}

}  // namespace zorvex::ui
