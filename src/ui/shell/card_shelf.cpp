#include "ui/shell/card_shelf.h"

#include "ui/kit/scroll_column.h"
#include "ui/shell/card_host.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace zorvex::ui {
namespace {

long long clamped_to_int(long long value) {
  return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

}  // namespace

CardShelf::CardShelf(QWidget* parent, Arrangement arrangement)
    : QAbstractScrollArea(parent), arrangement_(arrangement), batches_(this) {
  present_plainly_to_screen_readers(staticMetaObject);
  apply_scroll_style(*this, {});
  arrangement_.columns = std::max(arrangement_.columns, 1);
  arrangement_.spacing = std::max(arrangement_.spacing, 0);
  arrangement_.row_height = std::max(arrangement_.row_height, 1);
  verticalScrollBar()->setSingleStep(SCROLL_STEP);
  batches_.setInterval(0);
  connect(&batches_, &QTimer::timeout, this, &CardShelf::make_batch);
  replace_content();
}

CardShelf::~CardShelf() {
  // The cards go with the viewport; nothing of theirs may reach back here meanwhile.
  batches_.stop();
  make_ = nullptr;
}

QWidget* CardShelf::replace_content() {
  batches_.stop();
  made_.clear();
  spares_.clear();  // they go with the host
  count_ = 0;
  make_ = nullptr;
  message_ = nullptr;
  if (host_) {
    // Its few cards go once control is back in the event loop, so a card may replace the grid
    // from its own click.
    host_->hide();
    host_->deleteLater();
  }
  host_ = new CardHost(viewport());
  host_->setGeometry(viewport()->rect());
  host_->show();
  return host_;
}

void CardShelf::show_message(const QString& text, LabelStyle style) {
  QWidget* host = replace_content();
  update_scroll_range();
  auto* lines = new QVBoxLayout(host);
  lines->setContentsMargins(MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN, MESSAGE_MARGIN);
  lines->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  message_ = new ThemedLabel(host, text, std::move(style));
  lines->addWidget(message_);
  message_->show();
}

void CardShelf::show_cards(std::size_t count, MakeCard maker) {
  // A grid follows a grid on the same widgets: its cards are re-bound, each where it can to the
  // card of its own index, so a search or a refresh makes no new card and a refresh of the same
  // games keeps the card under the pointer and the one with the focus where they were.
  std::map<std::size_t, QWidget*> previous;
  if (message_ != nullptr) {
    replace_content();
  } else {
    batches_.stop();
    previous.swap(made_);
  }
  count_ = count;
  make_ = std::move(maker);
  // The scroll position stays where it can, so a refresh of the same games keeps the user's
  // place; a range that shrank moves it.
  update_scroll_range();
  const Reach seen = viewport_cards();
  for (std::size_t i = seen.first; i < seen.end; ++i) {
    const auto own = previous.find(i);
    if (own == previous.end() || own->second == nullptr) continue;
    make_card(i, own->second);
    previous.erase(own);
  }
  for (const auto& [index, card] : previous)
    if (card != nullptr) set_aside(card);
  arrange();
  // The viewport's cards are painted now, before the first batch of those around it: a paint
  // only asked for would wait behind that batch.
  host_->repaint();
}

std::vector<std::pair<std::size_t, QWidget*>> CardShelf::cards() const {
  std::vector<std::pair<std::size_t, QWidget*>> found;
  for (const auto& [index, card] : made_)
    if (card != nullptr) found.emplace_back(index, card);
  return found;
}

QWidget* CardShelf::card(std::size_t index) const {
  const auto found = made_.find(index);
  return found == made_.end() ? nullptr : found->second;
}

QRect CardShelf::card_place(std::size_t index) const {
  const long long columns = arrangement_.columns;
  const long long spacing = arrangement_.spacing;
  const long long column = static_cast<long long>(index % columns);
  const long long row = static_cast<long long>(index / columns);
  // Columns share the width as a grid of equal stretches would.
  const long long width = std::max(viewport()->width(), 0);
  const long long cards_width = std::max(width - (columns - 1) * spacing, 0LL);
  const long long left = column * cards_width / columns + column * spacing;
  const long long right = (column + 1) * cards_width / columns + column * spacing;
  const long long top = row * (arrangement_.row_height + spacing);
  return QRect(static_cast<int>(left), static_cast<int>(clamped_to_int(top)),
               static_cast<int>(right - left), arrangement_.row_height);
}

void CardShelf::scroll_to(std::size_t index) {
  if (index >= count_) return;
  const QRect place = card_place(index);
  QScrollBar& bar = *verticalScrollBar();
  if (place.top() < bar.value()) bar.setValue(place.top());
  else if (place.bottom() >= bar.value() + viewport()->height())
    bar.setValue(place.bottom() + 1 - viewport()->height());
}

bool CardShelf::building() const {
  const long long top = verticalScrollBar()->value();
  const long long page = std::max(viewport()->height(), 1);
  const Reach wanted = cards_between(top - page, top + 2 * page);
  for (std::size_t i = wanted.first; i < wanted.end; ++i)
    if (!made_.contains(i)) return true;
  return false;
}

void CardShelf::update_scroll_range() {
  const long long columns = arrangement_.columns;
  const long long rows = (static_cast<long long>(count_) + columns - 1) / columns;
  const long long height =
      rows == 0 ? 0 : rows * (arrangement_.row_height + arrangement_.spacing) - arrangement_.spacing;
  const int page = viewport()->height();
  verticalScrollBar()->setPageStep(page);
  verticalScrollBar()->setRange(0, static_cast<int>(clamped_to_int(std::max(height - page, 0LL))));
}

CardShelf::Reach CardShelf::cards_between(long long top, long long bottom) const {
  if (count_ == 0 || bottom <= 0 || bottom <= top) return {};
  const long long columns = arrangement_.columns;
  const long long pitch = arrangement_.row_height + arrangement_.spacing;
  const long long rows = (static_cast<long long>(count_) + columns - 1) / columns;
  const long long first_row = std::max(top, 0LL) / pitch;
  const long long end_row = std::min(rows, (bottom + pitch - 1) / pitch);
  if (first_row >= end_row) return {};
  return {static_cast<std::size_t>(first_row * columns),
          std::min(count_, static_cast<std::size_t>(end_row * columns))};
}

void CardShelf::arrange() {
  if (count_ == 0) return;
  const long long top = verticalScrollBar()->value();
  const long long page = std::max(viewport()->height(), 1);
  // Cards go only once they are two screens away, so scrolling back and forth a little does
  // not make the same cards again and again.
  const Reach kept = cards_between(top - 2 * page, top + 3 * page);
  for (auto it = made_.begin(); it != made_.end();) {
    const auto [index, card] = *it;
    if (index >= kept.first && index < kept.end) {
      if (card != nullptr) place(index, card);
      ++it;
      continue;
    }
    if (card != nullptr) set_aside(card);
    it = made_.erase(it);
  }
  const Reach seen = viewport_cards();
  for (std::size_t i = seen.first; i < seen.end && make_; ++i)
    if (!made_.contains(i)) make_card(i);
  if (building()) batches_.start();
}

CardShelf::Reach CardShelf::viewport_cards() const {
  const long long top = verticalScrollBar()->value();
  return cards_between(top, top + std::max(viewport()->height(), 1));
}

std::size_t CardShelf::most_spares() const {
  // As many as the screens kept around the viewport hold when full, whatever the grid holds now,
  // so that a grid of a few cards (a search) keeps enough for the full grid that follows it.
  const long long pitch = arrangement_.row_height + arrangement_.spacing;
  const long long page = std::max(viewport()->height(), 1);
  const long long rows = (5 * page + pitch - 1) / pitch + 1;
  return static_cast<std::size_t>(rows * arrangement_.columns);
}

void CardShelf::set_aside(QWidget* card) {
  card->hide();
  // Never more spares than the screens kept hold cards, so a jump across the grid keeps the
  // widgets bounded.
  if (spares_.size() < most_spares()) spares_.push_back(card);
  else card->deleteLater();
}

void CardShelf::make_card(std::size_t index, QWidget* spare) {
  if (spare == nullptr && !spares_.empty()) {
    spare = spares_.back();
    spares_.pop_back();
  }
  QWidget* card = make_(host_, index, spare);
  if (spare != nullptr && card != spare) set_aside(spare);
  made_[index] = card;
  if (card == nullptr) return;
  place(index, card);
  card->show();
}

void CardShelf::place(std::size_t index, QWidget* card) const {
  QRect at = card_place(index);
  at.translate(0, -verticalScrollBar()->value());
  if (card->geometry() != at) card->setGeometry(at);
}

void CardShelf::make_batch() {
  const long long top = verticalScrollBar()->value();
  const long long page = std::max(viewport()->height(), 1);
  const Reach seen = viewport_cards();
  const Reach wanted = cards_between(top - page, top + 2 * page);
  // The viewport's own first, then below it, where a reader goes on, then above it from the
  // nearest row up.
  std::vector<std::size_t> order;
  for (std::size_t i = seen.first; i < seen.end; ++i) order.push_back(i);
  for (std::size_t i = std::max(seen.end, wanted.first); i < wanted.end; ++i) order.push_back(i);
  for (std::size_t i = std::min(seen.first, wanted.end); i > wanted.first; --i)
    order.push_back(i - 1);
  int made = 0;
  for (std::size_t i : order) {
    if (made == CARDS_PER_TURN || !make_) break;
    if (made_.contains(i)) continue;
    make_card(i);
    ++made;
  }
  if (!building()) batches_.stop();
}

void CardShelf::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  host_->setGeometry(viewport()->rect());
  update_scroll_range();
  arrange();
}

void CardShelf::scrollContentsBy(int, int) { arrange(); }

}  // namespace zorvex::ui
