#include "app/program.h"

#include "app/console_banner.h"
#include "app/startup.h"
#include "app/zorvex_launcher.h"
#include "client/auth_manager.h"
#include "client/games_api.h"
#include "core/paths.h"
#include "install/download_manager.h"
#include "ui/kit/dark_appearance.h"
#include "ui/kit/qt_dispatcher_installation.h"
#include "ui/kit/theme.h"

#include <QApplication>

namespace zorvex {

int run_launcher(QApplication& app, const std::function<void(ZorvexLauncher&)>& on_window) {
  // The desktop matches the windows to their menu entry (and its icon) by this name.
  QGuiApplication::setDesktopFileName(ZORVEX_APP_ID);
  ui::load_theme();
  ui::apply_dark_appearance(app);
  // Hidden main windows and closed dialogs never end the program; only the shutdown and the
  // sign-in window's own close do.
  QApplication::setQuitOnLastWindowClosed(false);
  const auto dispatcher = ui::install_qt_dispatcher();
  startup::load_deployment();
  startup::create_data_folders(default_paths());

  // The program-wide single instances, in their order; the chat file lock comes before the
  // catalogue client, and the social client, download manager, size registry, update checker
  // and update executor follow the account manager, as each arrives.
  GamesAPI::instance();
  // The first database handle: launcher.db comes into being with its schema and defaults.
  AuthManager::instance();
  DownloadManager::Options downloads = DownloadManager::default_options();
  downloads.headers = [] { return AuthManager::instance().get_headers(); };
  DownloadManager::instance(downloads);

  startup::fix_ssl_for_exe();
  ConsoleBanner().show_banner();

  ZorvexLauncher window(production_environment());
  if (on_window) on_window(window);
  // The self-updater makes sure its script is present here, before the event loop.
  return app.exec();
}

}  // namespace zorvex
