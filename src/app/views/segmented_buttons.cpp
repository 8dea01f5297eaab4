/*
 * Keeps a row of buttons in step with one chosen index. Clicks and calls from code both go through
 * the same step, which stores the index, restyles the row and then tells the owner.
 */
#include "app/views/segmented_buttons.h"

#include "ui/kit/themed_button.h"

#include <QHBoxLayout>

namespace zorvex {
namespace {

constexpr int INNER_MARGIN = 3;
constexpr int CORNER_RADIUS = 8;

}  // namespace

SegmentedButtons::SegmentedButtons(QWidget* parent, const QStringList& labels,
                                   std::function<void(int index)> on_change)
    : ui::ThemedFrame(parent, {.fill = std::string(ui::COLORS["bg_secondary"]),
                               .corner_radius = CORNER_RADIUS,
                               .border_width = 1}),
      on_change_(std::move(on_change)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(INNER_MARGIN, INNER_MARGIN, INNER_MARGIN, INNER_MARGIN);
  row->setSpacing(INNER_MARGIN);
  for (int index = 0; index < labels.size(); ++index) {
    auto* button = new ui::ThemedButton(this, labels[index]);
    // The index is captured by value, so each button keeps its own position, which is also its
    // place in buttons_.
    connect(button, &QPushButton::clicked, this, [this, index] { choose(index); });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  // Marks the first button without calling on_change_; the owner hears only of later changes.
  show_chosen();
}

void SegmentedButtons::choose(int index) {
  // With four buttons only 0 to 3 pass.
  if (index == chosen_ || index < 0 || index >= static_cast<int>(buttons_.size())) return;
  chosen_ = index;
  show_chosen();
  // Called last, because an owner may read chosen() back in its callback, as LibraryView does.
  if (on_change_) on_change_(index);
}

void SegmentedButtons::show_chosen() {
  for (int index = 0; index < static_cast<int>(buttons_.size()); ++index) {
    const bool chosen = index == chosen_;
    buttons_[index]->set_button_style(
        {.fill = chosen ? std::string(ui::COLORS["accent"]) : "transparent",
         .text_color = chosen ? "black" : std::string(ui::COLORS["text"]),
         .hover = std::string(ui::COLORS[chosen ? "accent_hover" : "card_hover"]),
         .height = BUTTON_HEIGHT,
         .font_size = 12,
         .bold = chosen,
         .corner_radius = CORNER_RADIUS - 2});
  }
}

}  // namespace zorvex
