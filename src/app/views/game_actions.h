#pragma once

#include "client/game_record.h"
#include "core/task_group.h"
#include "ui/kit/view_guard.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace zorvex {

namespace net {
class HttpClient;
}

namespace media {
class DiscordRichPresence;
}

class PlaytimeTracker;

struct GamesServices;

namespace ui {
class ViewHost;
}  // namespace ui

// The main window's game actions that cards, notifications and the detail window reach:
// opening a store game's page, installing, launching and watching a launched game. The window
// keeps the operations under their own names and forwards them here. UI thread only.
class GameActions {
 public:
  // How often a launched game is asked whether it still runs.
  static constexpr std::chrono::milliseconds RUNNING_CHECK_INTERVAL{5000};

  using DownloadFinished = std::function<void(bool success, const std::string& message)>;
  // Opens the download dialog for a game; it calls back once when the download has ended, or
  // `on_ended_unseen` when it ended without that: the user cancelled it, or it finished in the
  // background after the dialog was closed.
  using OpenDownloadDialog = std::function<void(QWidget* parent, const GamePtr& game,
                                                DownloadFinished on_complete,
                                                std::function<void()> on_ended_unseen)>;

  struct Options {
    std::function<void()> refresh_store;
    std::function<void()> refresh_current_view;
    OpenDownloadDialog open_download_dialog;  // unset: installing does nothing
    // The games folder. A game is started from the folder the local database knows for it, or
    // from one inside this folder; a folder only the server names, elsewhere, is refused.
    std::filesystem::path games_folder;
    // Whether the game downloads or updates now: it is not uninstalled meanwhile.
    std::function<bool(const std::string& game_id)> is_installing;
    // Shows a folder in the file browser: the failure's words, or empty.
    std::function<std::string(const std::filesystem::path& folder)> open_folder;
    // Times the sessions of launched games; told of starts and exits. May be absent.
    PlaytimeTracker* playtime = nullptr;
    // Shows the game played on the user's Discord profile. May be absent.
    media::DiscordRichPresence* presence = nullptr;
    // The library, filtered to its installed games (the recent games' "Zobacz wszystkie →").
    std::function<void()> show_installed_games;
  };

  GameActions(ui::ViewHost& host, const GamesServices& games, Options options);
  ~GameActions();
  GameActions(const GameActions&) = delete;
  GameActions& operator=(const GameActions&) = delete;

  // The store's page of the game; a game it adds to the library refreshes the store.
  void open_store_game_details(const GamePtr& game);
  // The same for a game known by id only; a game the catalogue lacks is fetched first, and
  // nothing opens when it is not there either.
  void show_store_game_details_by_id(const std::string& game_id);

  void install_game(const GamePtr& game);
  void on_download_complete(bool success, const std::string& message, const std::string& game_id);

  void play_game(const std::string& game_id, const std::string& install_path);
  // While the game runs, asks again RUNNING_CHECK_INTERVAL later; once it has exited, says so.
  void check_game_running(const std::string& game_id);

  // The library card's "⋮" menu, refreshing the current view after a change.
  void show_hamburger_menu(const GamePtr& game, bool is_installed,
                           const std::string& install_path);
  // The details window of a library game (a recent game's click).
  void show_game_details(const GamePtr& game);
  // The store's recent-games strip, playing through play_game.
  QWidget* make_recent_games(QWidget* parent);
  // The statistics window; without a signed-in user a toast asks to sign in.
  void show_stats_window();

 private:
  ui::ViewHost& host_;
  const GamesServices& games_;
  Options options_;
  // Screenshots of the detail windows; shared with them, as a window may outlive a view.
  std::shared_ptr<net::HttpClient> screenshots_;
  ui::ViewGuard guard_;
  TaskGroup tasks_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
