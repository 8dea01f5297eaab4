/*
 * Spreads the building of a layout's cards over turns of the event loop. start() resets the run
 * and builds the first batch itself; a zero-interval timer then calls build_batch() until next_
 * reaches count_, and the done callback runs.
 */
#include "ui/shell/card_batch_builder.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace zorvex::ui {

// A batch holds at least one card, as a batch of none would never advance next_.
CardBatchBuilder::CardBatchBuilder(QLayout* layout, int cards_per_turn)
    : QObject(layout->parentWidget()),
      layout_(layout),
      cards_per_turn_(std::max(cards_per_turn, 1)),
      timer_(this) {
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &CardBatchBuilder::build_batch);
}

void CardBatchBuilder::start(std::size_t count, BuildOne build, std::function<void()> done) {
  cancel();
  count_ = count;
  build_ = std::move(build);
  done_ = std::move(done);
  build_batch();
}

void CardBatchBuilder::cancel() {
  ++run_;
  timer_.stop();
  count_ = next_ = 0;
  build_ = nullptr;
  done_ = nullptr;
}

void CardBatchBuilder::build_batch() {
  // With 40 cards and 16 per turn, the batches end at 16, 32 and 40.
  const std::size_t end = std::min(count_, next_ + static_cast<std::size_t>(cards_per_turn_));
  // The build function may start a new run or cancel this one; then this batch ends there.
  const BuildOne build = build_;
  const std::uint64_t run = run_;
  const bool was_enabled = layout_->isEnabled();
  layout_->setEnabled(false);
  while (run_ == run && next_ < end)
    if (QWidget* built = build(next_++)) built->show();
  layout_->setEnabled(was_enabled);
  layout_->activate();
  if (run_ != run) return;
  if (next_ < count_) {
    timer_.start();
    return;
  }
  timer_.stop();
  // done_ is emptied before the call, so a start() made inside it keeps its own callback.
  if (auto done = std::exchange(done_, nullptr)) done();
}

}  // namespace zorvex::ui
