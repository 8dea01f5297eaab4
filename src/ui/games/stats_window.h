#pragma once

#include "core/task_group.h"
#include "ui/games/play_stats.h"
#include "ui/kit/close_when_idle.h"
#include "ui/kit/view_guard.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorvex::ui {

class ScrollColumn;

// What the statistics window reads, on its worker.
struct StatsSources {
  // The ids of the user's server library in its order, or nothing when it cannot be read.
  std::function<std::optional<std::vector<std::string>>()> library_ids;
  // A game's stored minutes; may throw DatabaseError.
  std::function<std::int64_t(const std::string& game_id)> playtime;
};

// "📊 Statystyki czasu grania": a summary, the five most played games as a bar chart and the
// list of every played game. The numbers are gathered on a worker; a closed window is deleted
// once the worker has answered.
class StatsWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int WINDOW_WIDTH = 800;
  static constexpr int WINDOW_HEIGHT = 600;
  static constexpr int RELOAD_DELAY_MS = 100;

  StatsWindow(QWidget* parent, StatsSources sources);
  ~StatsWindow() override;

  // Ignored while a load runs; otherwise shows "Ładowanie statystyk..." and loads again.
  void refresh();
  bool loading() const { return loading_; }
  ScrollColumn* content() const { return content_; }

  void done(int result) override;

 private:
  void load_stats();
  void show_stats(const PlayStats& stats);
  void show_no_data();
  void show_error(const std::string& failure);
  void add_summary(const PlayStats& stats);
  void add_chart(const PlayStats& stats);
  void add_list(const PlayStats& stats);

  StatsSources sources_;
  ScrollColumn* content_ = nullptr;
  bool loading_ = false;
  CloseWhenIdle lifetime_{*this};
  ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex::ui
