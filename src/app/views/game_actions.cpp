/*
 * Carries out what the user asks of a game: opening its windows, installing, launching and
 * watching it until it exits. Launching runs from play_game into check_game_running, which repeats
 * on a timer and closes the play session that play_game opened. A catalogue fetch runs on a worker
 * and its result is posted back before a window opens. Work on the library goes through a shared
 * pointer copied into the callbacks, while the refresh, download and repeat-check callbacks hold a
 * view guard, as they may arrive after this object is gone.
 */
#include "app/views/game_actions.h"

#include "app/views/game_library.h"
#include "app/views/games_services.h"
#include "client/library_entry.h"
#include "storage/database.h"
#include "client/shared_state.h"
#include "core/dispatcher.h"
#include "core/paths.h"
#include "core/version.h"
#include "net/http_client.h"
#include "client/playtime_tracker.h"
#include "media/discord_rich_presence.h"
#include "ui/games/game_details_window.h"
#include "ui/games/hamburger_menu.h"
#include "ui/games/recent_games_widget.h"
#include "ui/games/stats_window.h"
#include "ui/games/store_game_detail_window.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/shell/view_host.h"

#include <QCursor>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zorvex {
namespace {

// Null both when no catalogue is held and when it lacks the game, so callers handle the two alike.
GamePtr catalogue_game(const std::string& game_id) {
  const CataloguePtr catalogue = games_data();
  return catalogue ? catalogue->find(game_id) : nullptr;
}

// The error_code overload turns a path that can't be read into false instead of an exception.
bool folder_exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

net::ClientOptions launcher_client_options() {
  net::ClientOptions options;
  options.default_headers = {{"User-Agent", std::string(USER_AGENT)}};
  return options;
}

}  // namespace

GameActions::GameActions(ui::ViewHost& host, const GamesServices& games, Options options)
    : host_(host),
      games_(games),
      options_(std::move(options)),
      screenshots_(std::make_shared<net::HttpClient>(launcher_client_options())) {}

GameActions::~GameActions() = default;

void GameActions::open_store_game_details(const GamePtr& game) {
  if (!game) return;
  std::shared_ptr<GameLibrary> library = games_.library;
  std::shared_ptr<net::HttpClient> client = screenshots_;
  // These callbacks hold the library and the client themselves and not this object, so the window
  // can go on using them however long it stays open. Without a library, adding answers false with
  // a message.
  ui::StoreDetailServices window_services{
      .add_to_library =
          [library](const std::string& game_id) -> std::pair<bool, nlohmann::ordered_json> {
        if (!library) return {false, "Zaloguj się"};
        return library->add_to_library_server(game_id);
      },
      .send = [client](const net::Request& request) { return client->send(request); },
  };
  // Unlike the services above, this one reaches into the object, so the guard is asked before
  // options_ is touched.
  auto after_add = [this, guard = guard_.guard()] {
    if (!guard.expired() && options_.refresh_store) options_.refresh_store();
  };
  new ui::StoreGameDetailWindow(host_.dialog_parent(), game, std::move(after_add),
                                std::move(window_services));
}

// Tries the catalogue in memory first and opens the window at once; only a miss costs a worker and
// a forced fetch.
void GameActions::show_store_game_details_by_id(const std::string& game_id) {
  if (GamePtr game = catalogue_game(game_id)) {
    open_store_game_details(game);
    return;
  }
  // The worker uses this object directly, which holds because tasks_ is joined before the other
  // members go. The guard is for the posted call, which may still be queued after that.
  tasks_.spawn([this, game_id, guard = guard_.guard()] {
    const CataloguePtr catalogue = games_.fetch_games(true);
    GamePtr game = catalogue ? catalogue->find(game_id) : nullptr;
    if (!game) return;
    ui::post(guard, [this, game = std::move(game)] { open_store_game_details(game); });
  });
}

// Needs a signed-in user, and the error dialog comes before the check for a download dialog, so a
// signed-out user gets an answer either way.
void GameActions::install_game(const GamePtr& game) {
  if (!game) return;
  if (!current_user()) {
    ui::show_error(host_.dialog_parent(), "Zaloguj się", "Błąd");
    return;
  }
  if (!options_.open_download_dialog) return;
  options_.open_download_dialog(
      host_.dialog_parent(), game,
      [this, game_id = game->id(), guard = guard_.guard()](bool success,
                                                           const std::string& message) {
        if (!guard.expired()) on_download_complete(success, message, game_id);
      },
      // The card that started the download waits with "⏳"; a rebuilt view shows it as it is,
      // also when the download ended in the background.
      [this, guard = guard_.guard()] {
        if (!guard.expired() && options_.refresh_current_view) options_.refresh_current_view();
      });
}

void GameActions::on_download_complete(bool success, const std::string& message,
                                       const std::string& /*game_id*/) {
  if (success) {
    host_.show_toast("Gra zainstalowana!", "success", "✅ Sukces");
    host_.set_status("✅ Zainstalowano", "success");
  } else {
    host_.show_toast(ui::qt_text("Błąd: " + message), "error", "❌ Błąd");
    host_.set_status(ui::qt_text("❌ Błąd: " + message), "danger");
  }
  // Runs after a failure too, so that the card that started the download stops waiting.
  if (options_.refresh_current_view) options_.refresh_current_view();
}

// Goes through its checks in order, running already, folder known, folder present, and starts
// nothing until all have passed. The session, the presence and the watch begin only after a
// successful launch, so a failed one leaves nothing to undo.
void GameActions::play_game(const std::string& game_id, const std::string& install_path) {
  const std::shared_ptr<GameLibrary> library = games_.library;
  if (!library) return;
  if (library->is_game_running(game_id)) {
    host_.show_toast("Gra już działa!", "info", "ℹ️ Informacja");
    return;
  }
  const std::optional<std::string> local_path = library->get_local_install_path(game_id);
  // The caller's path wins over the local one. With an empty install_path and a local path of
  // "D:/Games/7", path becomes the local one and counts as known; with no local path, a given
  // "E:/Other/7" counts only if games_folder contains it.
  const std::string path = install_path.empty() ? local_path.value_or("") : install_path;
  // A card's folder may come from the server's library: what only the server names is started
  // from inside the launcher's own games folder alone.
  const bool known =
      (local_path && path == *local_path) || lies_strictly_inside(path, options_.games_folder);
  // An empty path, a refused folder and a missing one all end in the same request to reinstall.
  if (!known || !folder_exists(path)) {
    host_.show_toast("Zainstaluj grę ponownie", "error", "❌ Błąd");
    return;
  }
  const auto [launched, message] = library->launch_game(game_id, path);
  if (!launched) {
    host_.show_toast(ui::qt_text(message), "error", "❌ Błąd");
    return;
  }
  // May be null for a game the catalogue lacks: the launch still counts, but the presence is left
  // alone and the toast uses a general word for the name.
  const GamePtr game = catalogue_game(game_id);
  if (options_.playtime) options_.playtime->start_session(game_id);
  if (game && options_.presence) options_.presence->set_playing_game(game->text("name", "Unknown"));
  host_.set_status("▶ Uruchomiono", "accent");
  const std::string name = game ? game->text("name") : std::string();
  host_.show_toast(ui::qt_text("Uruchomiono " + (name.empty() ? std::string("grę") : name)),
                       "game", "🎮 Gra");
  check_game_running(game_id);
}

// Each round queues at most one more, without blocking the UI thread. The first runs right after
// the launch, so a game that exits after 12 seconds is noticed at the check near 15.
void GameActions::check_game_running(const std::string& game_id) {
  const std::shared_ptr<GameLibrary> library = games_.library;
  if (!library) return;
  if (library->is_game_running(game_id)) {
    ui::post(
        guard_.guard(), [this, game_id] { check_game_running(game_id); },
        static_cast<int>(RUNNING_CHECK_INTERVAL.count()));
    return;
  }
  if (options_.playtime) {
    // An empty result passes silently; only a session that ended with an error text brings up the
    // dialog.
    const auto ended = options_.playtime->end_session(game_id);
    if (ended && !ended->error.empty())
      ui::show_error(host_.dialog_parent(),
                     ui::qt_text("Nie udało się zapisać czasu gry:\n" + ended->error));
  }
  host_.set_status("Gra zamknięta", "text_secondary");
  if (options_.presence) options_.presence->set_browsing_library();
}

void GameActions::show_hamburger_menu(const GamePtr& game, bool is_installed,
                                      const std::string& install_path) {
  if (!game) return;
  const std::shared_ptr<GameLibrary> library = games_.library;
  // The library is checked for null in each callback: without one, removal answers false and the
  // install status is not reported. A game is busy when it runs or when it is being installed, and
  // either is enough.
  ui::GameMenuServices services{
      .games_dir = options_.games_folder,
      .remove_from_library = [library](const std::string& game_id) {
        return library && library->remove_from_library_server(game_id);
      },
      .report_uninstalled = [library](const std::string& game_id) {
        if (library) library->update_install_status(game_id, false);
      },
      .is_busy = [library, installing = options_.is_installing](const std::string& game_id) {
        return (library && library->is_game_running(game_id)) ||
               (installing && installing(game_id));
      },
      .open_folder = options_.open_folder,
  };
  auto refresh = [this, guard = guard_.guard()] {
    if (!guard.expired() && options_.refresh_current_view) options_.refresh_current_view();
  };
  new ui::HamburgerMenu(host_.dialog_parent(), game, is_installed, install_path, games_.db,
                        std::move(services), std::move(refresh), QCursor::pos());
}

void GameActions::show_game_details(const GamePtr& game) {
  if (game) new ui::GameDetailsWindow(host_.dialog_parent(), game, games_.db);
}

QWidget* GameActions::make_recent_games(QWidget* parent) {
  return new ui::RecentGamesWidget(
      parent, games_.db.path(),
      {.on_play = [this](const std::string& game_id,
                         const std::string& install_path) { play_game(game_id, install_path); },
       .on_open = [this](const GamePtr& game) { show_game_details(game); },
       .on_show_all = options_.show_installed_games});
}

// The statistics window gets its data through two callbacks, so it needs neither this object nor
// the library client's type.
void GameActions::show_stats_window() {
  if (!current_user()) {
    host_.show_toast("Zaloguj się, aby zobaczyć statystyki", "warning", "⚠️ Uwaga");
    return;
  }
  const std::shared_ptr<GameLibrary> library = games_.library;
  // A local reference lets the callback below capture the database itself and not this object.
  Database& db = games_.db;
  new ui::StatsWindow(
      host_.dialog_parent(),
      {.library_ids = [library]() -> std::optional<std::vector<std::string>> {
         // No value means the library could not be read, while an empty list means it was read and
         // holds no games; the window can tell the two apart.
         if (!library) return std::nullopt;
         const LibraryList entries = library->fetch_server_library();
         if (!entries) return std::nullopt;
         std::vector<std::string> ids;
         ids.reserve(entries->size());
         for (const LibraryEntry& entry : *entries) ids.push_back(entry.game_id);
         return ids;
       },
       .playtime = [&db](const std::string& game_id) { return db.get_playtime(game_id); }});
}

}  // namespace zorvex
