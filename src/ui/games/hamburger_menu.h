#pragma once

#include "client/game_record.h"
#include "core/task_group.h"
#include "ui/kit/close_when_idle.h"
#include "ui/kit/view_guard.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

class QVBoxLayout;

namespace zorvex {
class Database;
}

namespace zorvex::ui {

class ThemedButton;

// What the menu asks of the rest of the launcher.
struct GameMenuServices {
  // The launcher's games folder: only a folder inside it is ever deleted.
  std::filesystem::path games_dir;
  // The library client's remove_from_library_server. Blocking; runs on the menu's worker.
  std::function<bool(const std::string& game_id)> remove_from_library;
  // Tells the server the game is no longer installed; its answer is not used. Blocking; worker.
  std::function<void(const std::string& game_id)> report_uninstalled;
  // Whether the game runs, downloads or updates now (UI thread): uninstalling waits for them.
  std::function<bool(const std::string& game_id)> is_busy;
  // Opens a folder in the file manager; the failure's words, or empty.
  std::function<std::string(const std::filesystem::path& folder)> open_folder;
};

// The small borderless menu of a library card's "⋮": details, favourite, tags, the install
// folder, uninstalling and removal from the library. At most one is open; opening another closes
// it. An action's server call or folder removal runs on a worker of the menu; a closed menu is
// deleted only once its worker has answered, so the answer's box still shows.
class HamburgerMenu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int MENU_WIDTH = 300;
  static constexpr int MENU_HEIGHT = 400;
  static constexpr int MARGIN = 10;
  static constexpr int AUTO_CLOSE_DELAY_MS = 100;

  // Opens at `pointer` (the mouse pointer's screen position), kept on its screen.
  HamburgerMenu(QWidget* parent, GamePtr game, bool is_installed, std::string install_path,
                Database& db, GameMenuServices services, std::function<void()> on_refresh,
                QPoint pointer);
  ~HamburgerMenu() override;

  // The menu now open, or null.
  static HamburgerMenu* instance() { return _instance; }
  // Closes the menu (deleted once its worker, if any, has answered).
  void destroy();

  const GamePtr& game() const { return game_; }
  // The option's button, by key (details, favorite, tags, folder, uninstall, remove_lib).
  ThemedButton* option_button(const std::string& key) const;

  void run_option(const std::string& key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build(const std::vector<std::pair<std::string, std::string>>& options);
  void place_at(QPoint pointer);
  void open_details();
  void toggle_favorite();
  void open_folder();
  void uninstall();
  void remove_from_library();
  // Runs `work` on the worker and `answer` with its result on the UI thread, then closes.
  void run_on_worker(std::function<std::function<void()>()> work);
  std::string game_name(std::string_view fallback) const;

  static inline QPointer<HamburgerMenu> _instance;

  QPointer<QWidget> parent_;
  GamePtr game_;
  bool is_installed_;
  std::string install_path_;
  Database& db_;
  GameMenuServices services_;
  std::function<void()> on_refresh_;
  std::vector<std::pair<std::string, ThemedButton*>> buttons_;
  CloseWhenIdle lifetime_{*this};
  ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex::ui
