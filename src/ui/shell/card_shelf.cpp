#include "ui/shell/card_shelf.h"

#include "ui/shell/card_batch_builder.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zorvex::ui {
namespace {

// A thousand cards deleted in one go hold the UI thread for about a tenth of a second; this
// many take a few milliseconds.
constexpr qsizetype CARDS_DROPPED_PER_TURN = 100;
constexpr const char* DISPOSING = "zorvex_card_shelf_disposing";

void drop_batch(QWidget* host) {
  const QList<QWidget*> cards = host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  const qsizetype count = std::min(cards.size(), CARDS_DROPPED_PER_TURN);
  for (qsizetype i = 0; i < count; ++i) delete cards[i];
  if (cards.size() > count) QTimer::singleShot(0, host, [host] { drop_batch(host); });
  else host->deleteLater();
}

// Hides the host at once and deletes its cards a batch per turn of the event loop, then the
// host itself.
void dispose_in_batches(QWidget* host) {
  if (host->property(DISPOSING).toBool()) return;
  host->setProperty(DISPOSING, true);
  host->hide();
  delete host->layout();  // only its items: the cards wait for their turn
  QTimer::singleShot(0, host, [host] { drop_batch(host); });
}

}  // namespace

CardShelf::CardShelf(QWidget* parent, Arrangement arrangement)
    : ScrollColumn(parent), arrangement_(arrangement) {
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { show_visible_range(); });
  replace_content();
}

CardShelf::~CardShelf() {
  // The cards outlive the area by a few turns of the event loop rather than going all at once.
  delete builder_;
  for (QWidget* host : content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    host->setParent(nullptr);
    dispose_in_batches(host);
  }
}

QWidget* CardShelf::replace_content() {
  // The builder stops at once: it would build into a layout that is about to go.
  delete builder_;
  builder_ = nullptr;
  grid_ = nullptr;
  message_ = nullptr;
  if (host_) {
    column()->removeWidget(host_);
    dispose_in_batches(host_);
  }
  host_ = new QWidget(content());
  column()->addWidget(host_);
  return host_;
}

void CardShelf::show_message(const QString& text, LabelStyle style) {
  QWidget* host = replace_content();
  auto* lines = new QVBoxLayout(host);
  lines->setContentsMargins(MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN);
  lines->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  message_ = new ThemedLabel(host, text, std::move(style));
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
  builder_ = new CardBatchBuilder(grid);
  const int columns = arrangement_.columns;
  auto place = [this, grid, host, columns, make = std::move(make_card)](
                   std::size_t index) -> QWidget* {
    QWidget* card = make(host, index);
    if (card == nullptr) return nullptr;
    QSizePolicy policy = card->sizePolicy();
    policy.setRetainSizeWhenHidden(true);  // a card out of sight keeps its place
    card->setSizePolicy(policy);
    card->hide();
    grid->addWidget(card, static_cast<int>(index) / columns, static_cast<int>(index) % columns);
    // Its place is known once the batch has been laid out, a turn later.
    schedule_range_update();
    return nullptr;  // shown by the range update, not by the builder
  };
  builder_->start(count, std::move(place));
}

void CardShelf::schedule_range_update() {
  if (range_update_pending_) return;
  range_update_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    range_update_pending_ = false;
    show_visible_range();
  });
}

void CardShelf::show_visible_range() {
  if (grid_ == nullptr) return;
  // What the viewport shows, in the host's coordinates, and as much again above and below.
  const int height = viewport()->height();
  const QRect seen(0, verticalScrollBar()->value() - host_->y() - height, host_->width(),
                   3 * height);
  for (int i = 0; i < grid_->count(); ++i) {
    QWidget* card = grid_->itemAt(i)->widget();
    if (card == nullptr) continue;
    const bool wanted = card->geometry().intersects(seen);
    if (wanted == card->isHidden()) card->setVisible(wanted);
  }
}

void CardShelf::resizeEvent(QResizeEvent* event) {
  ScrollColumn::resizeEvent(event);
  schedule_range_update();
}

bool CardShelf::building() const { return builder_ != nullptr && builder_->running(); }

}  // namespace zorvex::ui
