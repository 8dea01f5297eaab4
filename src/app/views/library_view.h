#pragma once

#include "app/views/library_selection.h"
#include "core/task_group.h"
#include "ui/games/game_card.h"
#include "ui/kit/view_guard.h"
#include "ui/shell/view_builder.h"

#include <QPointer>

#include <cstddef>
#include <memory>
#include <vector>

namespace zorvex {

namespace ui {
class CardShelf;
}  // namespace ui

class GameActions;
class SegmentedButtons;
struct GamesServices;

// The library: the games of the user's server library as full-width cards, with the four
// filters, installed state and update badges. Each refresh reads the library on a worker and
// rebuilds the list (a long one first with its first screenful); a refresh whose list has gone
// by then changes nothing.
class LibraryView : public ui::ViewBuilder {
 public:
  static constexpr int CARD_SPACING = 5;
  static constexpr int REFRESH_BUTTON_WIDTH = 150;
  static constexpr int REFRESH_BUTTON_HEIGHT = 35;
  // A library longer than FIRST_SCREEN_READ entries shows this many cards first, read game by
  // game, while the whole is worked out: more than a tall screen and the one below it hold.
  static constexpr std::size_t FIRST_SCREEN_CARDS = 16;

  LibraryView(GameActions& actions, const GamesServices& games)
      : actions_(actions), games_(games) {}
  ~LibraryView() override;

  // Builds the library and starts its first refresh.
  void build(ui::ViewHost& host) override;
  void refresh() override { refresh_library(); }
  void search() override { refresh_library(); }

  // Does nothing unless the library list is shown.
  void refresh_library();
  // Chooses the filter and refreshes the list with it.
  void show_filter(LibraryFilter filter);

  ui::CardShelf* lib_container() const;
  SegmentedButtons* lib_filter() const;

 private:
  LibraryFilter chosen_filter() const;
  using Answer = std::shared_ptr<const LibraryAnswer>;
  void show_items(ui::CardShelf& area, const Answer& items);
  ui::GameCardCallbacks card_callbacks();

  GameActions& actions_;
  const GamesServices& games_;
  QPointer<ui::CardShelf> lib_container_;
  QPointer<SegmentedButtons> lib_filter_;
  ui::ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
