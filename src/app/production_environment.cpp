#include "app/launcher_environment.h"
#include "app/session/auth_manager_gate.h"
#include "client/auth_manager.h"
#include "client/game_manager.h"
#include "client/games_api.h"
#include "client/library_disk_copy.h"
#include "core/paths.h"
#include "install/download_dialog.h"
#include "ui/account/auth_window.h"

#include <QCoreApplication>

namespace zorvex {

LauncherEnvironment production_environment() {
  static AuthManagerGate account(AuthManager::instance());
  GamesAPI& games_api = GamesAPI::instance();
  return {
      .paths = default_paths(),
      .program_folder = executable_directory(),
      .account = &account,
      .games_api = &games_api,
      .fetch_games = [&games_api] { return games_api.fetch_games(); },
      .open_sign_in_window =
          [&games_api](QWidget* master, std::function<void()> on_success,
                       std::function<void()> on_close) -> QWidget* {
        return new ui::AuthWindow(master, std::move(on_success), std::move(on_close),
                                  AuthManager::instance(),
                                  [&games_api] { return games_api.check_server_online(); });
      },
      .make_game_manager =
          [](Database& db) {
            GameManager::Options options;
            options.headers = [] { return AuthManager::instance().get_headers(); };
            options.library_copy = default_paths().home / LIBRARY_COPY_FILE_NAME;
            return std::make_shared<GameManager>(db, std::move(options));
          },
      .open_download_dialog =
          [](QWidget* parent, const GamePtr& game, GameActions::DownloadFinished on_complete,
             std::function<void()> on_ended_unseen) {
            auto* dialog = new ui::DownloadDialog(parent, game, std::move(on_complete));
            dialog->set_on_ended_unseen(on_ended_unseen);
            QObject::connect(dialog, &ui::DownloadDialog::cancelled, dialog,
                             [on_ended_unseen = std::move(on_ended_unseen)] { on_ended_unseen(); });
          },
      // Not quit(): that would ask every window to close, and the main window never agrees.
      .end_application = [] { QCoreApplication::exit(0); },
  };
}

}  // namespace zorvex
