/*
 * Shows one host widget at a time inside a scrolling column, holding either a message or a grid of
 * cards. Both kinds of content start with replace_content, which drops the old host and gives back
 * an empty one for the new layout. Cards come from a batch builder that calls back by index, so
 * the grid can still be filling after show_cards returns.
 */
#include "app/views/card_shelf.h"

#include "ui/games/card_batch_builder.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace zorvex {

CardShelf::CardShelf(QWidget* parent, Arrangement arrangement)
    : ui::ScrollColumn(parent), arrangement_(arrangement) {
  replace_content();
}

QWidget* CardShelf::replace_content() {
  // The old host goes with its cards and its builder.
  clear();
  // These point into the host just cleared; left as they were, building() would ask a builder that
  // is gone.
  grid_ = nullptr;
  message_ = nullptr;
  builder_ = nullptr;
  auto* host = new QWidget(content());
  column()->addWidget(host);
  return host;
}

void CardShelf::show_message(const QString& text, ui::LabelStyle style) {
  QWidget* host = replace_content();
  auto* lines = new QVBoxLayout(host);
  lines->setContentsMargins(MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN);
  lines->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  message_ = new ui::ThemedLabel(host, text, std::move(style));
  lines->addWidget(message_);
}

void CardShelf::show_cards(std::size_t count, MakeCard make_card) {
  QWidget* host = replace_content();
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(arrangement_.spacing);
  grid->setAlignment(Qt::AlignTop);
  // The grid grows as batches arrive instead of squeezing the rows it already has.
  grid->setSizeConstraint(QLayout::SetMinimumSize);
  for (int column = 0; column < arrangement_.columns; ++column) grid->setColumnStretch(column, 1);
  grid_ = grid;
  builder_ = new ui::CardBatchBuilder(grid);
  const int columns = arrangement_.columns;
  // Cells are filled row by row: with 3 columns, index 7 lands in row 2, column 1. The column
  // count must not be zero, and a null card leaves its cell empty.
  builder_->start(count, [grid, host, columns, make = std::move(make_card)](std::size_t index) {
    QWidget* card = make(host, index);
    if (card != nullptr)
      grid->addWidget(card, static_cast<int>(index) / columns, static_cast<int>(index) % columns);
    return card;
  });
}

bool CardShelf::building() const { return builder_ != nullptr && builder_->running(); }

}  // namespace zorvex
