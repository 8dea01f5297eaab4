#pragma once

#include "client/game_record.h"
#include "core/task_group.h"
#include "ui/games/recent_games.h"
#include "ui/kit/themed_label.h"
#include "ui/kit/view_guard.h"

#include <QFrame>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace zorvex::ui {

// "⏱️ Ostatnio grane" at the top of the store: the five installed games played most recently,
// with their playtime and a play button. The list is read on a worker; a click on a row outside
// its button opens the game's details.
class RecentGamesWidget : public QFrame {
  Q_OBJECT

 public:
  struct Actions {
    // The main window's play_game; without it the rows have no play button.
    std::function<void(const std::string& game_id, const std::string& install_path)> on_play;
    std::function<void(const GamePtr& game)> on_open;  // the game's details window
    std::function<void()> on_show_all;                 // the library, filtered to installed games
  };

  static constexpr int ROW_HEIGHT = 100;

  RecentGamesWidget(QWidget* parent, std::filesystem::path db_path, Actions actions);
  ~RecentGamesWidget() override;

  // Reads the list again and rebuilds the rows.
  void refresh();

  ThemedLabel* loading_label() const { return loading_; }
  const std::vector<RecentGame>& items() const { return items_; }

 private:
  void show_items(std::vector<RecentGame> items);
  void clear_rows();
  QWidget* make_row(const RecentGame& item);

  std::filesystem::path db_path_;
  Actions actions_;
  QVBoxLayout* rows_ = nullptr;
  QPointer<ThemedLabel> loading_;
  std::vector<RecentGame> items_;
  ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex::ui
