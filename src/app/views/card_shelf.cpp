#include "app/views/card_shelf.h"

#include "ui/games/card_batch_builder.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zorvex {
namespace {

QString scroll_bar_style() {
  ui::StyleSheet sheet(QScrollBar::staticMetaObject);
  sheet.rule(":vertical")
      .set("background", "transparent")
      .set_px("width", CardShelf::BAR_WIDTH)
      .set_px("margin", 0)
      .rule("::handle:vertical")
      .set("background", ui::COLORS["text_muted"])
      .set_px("border-radius", CardShelf::BAR_WIDTH / 2)
      .set_px("min-height", 30)
      .rule("::handle:vertical:hover")
      .set("background", ui::COLORS["accent"])
      .rule("::add-line:vertical")
      .set_px("height", 0)
      .rule("::sub-line:vertical")
      .set_px("height", 0)
      .rule("::add-page:vertical")
      .set("background", "none")
      .rule("::sub-page:vertical")
      .set("background", "none");
  return sheet.text();
}

}  // namespace

CardShelf::CardShelf(QWidget* parent, Arrangement arrangement)
    : QScrollArea(parent), arrangement_(arrangement) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setStyleSheet(scroll_bar_style());
  replace_content();
}

QWidget* CardShelf::replace_content() {
  // The old host goes with its cards and its builder; takeWidget leaves its deletion to us.
  if (QWidget* old = takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  grid_ = nullptr;
  message_ = nullptr;
  builder_ = nullptr;
  auto* host = new QWidget;
  host->setAutoFillBackground(false);
  setWidget(host);
  return host;
}

void CardShelf::show_message(const QString& text, ui::LabelStyle style) {
  QWidget* host = replace_content();
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN);
  column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  message_ = new ui::ThemedLabel(host, text, std::move(style));
  column->addWidget(message_);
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
  builder_->start(count, [grid, host, columns, make = std::move(make_card)](std::size_t index) {
    QWidget* card = make(host, index);
    if (card != nullptr)
      grid->addWidget(card, static_cast<int>(index) / columns, static_cast<int>(index) % columns);
    return card;
  });
}

bool CardShelf::building() const { return builder_ != nullptr && builder_->running(); }

}  // namespace zorvex
