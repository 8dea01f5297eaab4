#pragma once

#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_label.h"
#include "ui/kit/view_guard.h"

#include <cstddef>
#include <functional>
#include <memory>

class QGridLayout;

namespace zorvex::ui {

class CardBatchBuilder;

// The scrolling area of a game view: one message, or game cards in a grid of equal columns,
// built a batch per turn of the event loop so that a thousand never freeze the window. Only the
// cards in and near the viewport are shown: the others keep their place hidden, so hiding or
// moving the area touches a few cards, not all. Showing something new hides the old cards at
// once, stops the batches still to come, and deletes the old cards a batch per turn too; so
// does the area's own end.
class CardShelf : public ScrollColumn {
  Q_OBJECT

 public:
  static constexpr int MESSAGE_MARGIN = 50;

  struct Arrangement {
    int columns = 1;
    int spacing = 0;  // between cards, both ways
  };
  // Makes card `index` as a child of `host`; null when it could not be made.
  using MakeCard = std::function<QWidget*(QWidget* host, std::size_t index)>;

  CardShelf(QWidget* parent, Arrangement arrangement);
  ~CardShelf() override;

  // Answers posted for this area carry it, so they are dropped once the area has gone.
  std::weak_ptr<const void> guard() const { return guard_.guard(); }

  void show_message(const QString& text, LabelStyle style);
  // Card i goes to row i / columns, column i % columns.
  void show_cards(std::size_t count, MakeCard make_card);

  // The grid of the cards now shown; null while a message is.
  QGridLayout* grid() const { return grid_; }
  ThemedLabel* message() const { return message_; }
  bool building() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* replace_content();
  void schedule_range_update();
  void show_visible_range();

  Arrangement arrangement_;
  QWidget* host_ = nullptr;  // what is shown; the ones before it are on their way out
  QGridLayout* grid_ = nullptr;
  ThemedLabel* message_ = nullptr;
  CardBatchBuilder* builder_ = nullptr;
  bool range_update_pending_ = false;
  ViewGuard guard_;
};

}  // namespace zorvex::ui
