#pragma once

#include "ui/kit/themed_label.h"
#include "ui/kit/view_guard.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zorvex::ui {

// The scrolling area of a game view: one message, or game cards in a grid of equal columns.
// The grid is virtual: its height is computed from the number of cards, and only the cards in
// and near the viewport exist, placed by hand, so any number of games can be scrolled through
// (no layout grows taller than Qt allows) and a scroll, a resize or leaving the view touches a
// few dozen cards, however many the grid holds. The cards on screen are made at once, those
// just above and below a few per turn of the event loop; cards that scroll well out of reach
// are kept aside and re-bound to the cards that come into reach, so scrolling makes no new
// widgets once the screens around the viewport are filled. Cards shown after cards are the same
// widgets re-bound (a search or a refresh makes none); a message replaces them.
class CardShelf : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int MESSAGE_MARGIN = 50;
  // A batch of this many store cards stays well below 50 ms on the UI thread (bench/store).
  static constexpr int CARDS_PER_TURN = 16;
  // A wheel step, as in the other scroll columns.
  static constexpr int SCROLL_STEP = 20;

  struct Arrangement {
    int columns = 1;
    int spacing = 0;     // between cards, both ways
    int row_height = 1;  // each card's height
  };
  // Card `index`: `spare`, re-bound to it, or a new card made as a child of `host`; null when it
  // could not be made. `spare` is a card of this grid that went out of reach, hidden, or null;
  // one that is not answered stays aside for the next card.
  using MakeCard = std::function<QWidget*(QWidget* host, std::size_t index, QWidget* spare)>;

  CardShelf(QWidget* parent, Arrangement arrangement);
  ~CardShelf() override;

  // Answers posted for this area carry it, so they are dropped once the area has gone.
  std::weak_ptr<const void> guard() const { return guard_.guard(); }
  // Refreshes run side by side and may answer in any order: each takes a turn when it is asked,
  // and only the answer to the latest turn is shown, so an older question's late answer (the
  // filter before, the catalogue before) neither replaces a newer one nor rebuilds the cards
  // under the user's pointer once more.
  std::uint64_t take_turn() { return ++turns_; }
  bool is_latest(std::uint64_t turn) const { return turn == turns_; }

  void show_message(const QString& text, LabelStyle style);
  // Card i goes to row i / columns, column i % columns.
  void show_cards(std::size_t count, MakeCard maker);

  ThemedLabel* message() const { return message_; }
  const Arrangement& arrangement() const { return arrangement_; }
  // The cards of the grid now shown, made or not; 0 while a message is.
  std::size_t card_count() const { return count_; }
  // The cards that exist now, by index: those in and near the viewport.
  std::vector<std::pair<std::size_t, QWidget*>> cards() const;
  // Card `index` while it exists, else null.
  QWidget* card(std::size_t index) const;
  // Where card `index` stands in the whole grid, whose top is 0.
  QRect card_place(std::size_t index) const;
  // Scrolls so that card `index` is in view.
  void scroll_to(std::size_t index);
  // True while cards in or near the viewport are still to be made.
  bool building() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Reach {
    std::size_t first = 0;
    std::size_t end = 0;  // one past the last
  };

  QWidget* replace_content();
  void update_scroll_range();
  // The cards of the rows that meet `top` to `bottom` of the grid.
  Reach cards_between(long long top, long long bottom) const;
  void arrange();
  Reach viewport_cards() const;
  std::size_t most_spares() const;
  // Hidden, and kept for re-binding while there is room, else deleted.
  void set_aside(QWidget* card);
  // `spare` is the card to re-bind first; without one, one set aside is.
  void make_card(std::size_t index, QWidget* spare = nullptr);
  void place(std::size_t index, QWidget* card) const;
  void make_batch();

  Arrangement arrangement_;
  QWidget* host_ = nullptr;  // what is shown, the size of the viewport
  ThemedLabel* message_ = nullptr;
  std::size_t count_ = 0;
  MakeCard make_;
  std::map<std::size_t, QWidget*> made_;  // null: tried, and not made
  std::vector<QWidget*> spares_;          // out of reach, hidden, to be re-bound
  QTimer batches_;
  std::uint64_t turns_ = 0;
  ViewGuard guard_;
};

}  // namespace zorvex::ui
