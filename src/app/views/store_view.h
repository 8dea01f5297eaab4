#pragma once

#include "client/game_record.h"
#include "core/task_group.h"
#include "ui/kit/view_guard.h"
#include "ui/shell/view_builder.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace zorvex {

namespace ui {
class CardShelf;
}  // namespace ui

class GameActions;
class OptionMenu;
struct GamesServices;

// The store: the catalogue's games that are not in the user's library, three cards a row,
// narrowed by the header's search. Each refresh computes the games on a worker and rebuilds
// the grid; a refresh whose grid has gone by then changes nothing.
class StoreView : public ui::ViewBuilder {
 public:
  // The category menu re-runs the refresh; records carry no category, so it narrows nothing.
  static const QStringList CATEGORIES;
  static constexpr int COLUMNS = 3;
  static constexpr int CARD_SPACING = 10;

  StoreView(GameActions& actions, const GamesServices& games) : actions_(actions), games_(games) {}
  ~StoreView() override;

  // Builds the store and starts its first refresh.
  void build(ui::ViewHost& host) override;
  void refresh() override { refresh_store(); }
  void search() override { refresh_store(); }

  void refresh_store();

  ui::CardShelf* store_container() const;
  OptionMenu* category_menu() const;

 private:
  struct Answer;
  void show_games(ui::CardShelf& area, const std::shared_ptr<const Answer>& games);

  GameActions& actions_;
  const GamesServices& games_;
  ui::ViewHost* host_ = nullptr;
  QPointer<ui::CardShelf> store_container_;
  QPointer<OptionMenu> category_menu_;
  QPointer<QWidget> recent_games_;  // "⏱️ Ostatnio grane", above the filter bar
  ui::ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
