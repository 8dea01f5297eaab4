#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>

class QLayout;
class QWidget;

namespace zorvex::ui {

// Builds many cards into one layout without freezing the window: a few per turn of the event
// loop, so paint and input run between the batches and the first row shows long before the
// last card exists. Within a batch the layout is held still and laid out once at its end;
// otherwise every card shown would lay out all the cards before it again.
//   builder.start(games.size(), [&](std::size_t i) {
//     auto* card = new GameCard(host, games[i], ...);
//     grid->addWidget(card, i / 3, i % 3);
//     return card;
//   });
// A growing grid inside a scroll area should have the size constraint SetMinimumSize, so that
// it grows first and does not squeeze the rows it already has. Starting again drops what was
// still queued; the builder stops with the layout's widget.
class CardBatchBuilder : public QObject {
  Q_OBJECT

 public:
  // A batch of this many store cards stays well below 50 ms on the UI thread (bench/store).
  static constexpr int CARDS_PER_TURN = 16;

  // Builds item `index`, places it in the layout and answers it (or null for none).
  using BuildOne = std::function<QWidget*(std::size_t index)>;

  explicit CardBatchBuilder(QLayout* layout, int cards_per_turn = CARDS_PER_TURN);

  // Builds items 0 to count - 1 in order, the first batch at once; `done` runs after the last.
  void start(std::size_t count, BuildOne build, std::function<void()> done = {});
  void cancel();

  bool running() const { return next_ < count_; }
  std::size_t built() const { return next_; }

 private:
  void build_batch();

  QLayout* layout_;
  int cards_per_turn_;
  QTimer timer_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::uint64_t run_ = 0;  // counts starts and cancels, so a batch knows when it was superseded
  BuildOne build_;
  std::function<void()> done_;
};

}  // namespace zorvex::ui
