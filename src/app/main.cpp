// Program entry: creates the data folders and the program-wide single instances in their fixed
// order, probes the server, prints the banner, then runs the main window's event loop.
#include "app/startup.h"
#include "client/games_api.h"
#include "core/console.h"
#include "core/paths.h"
#include "core/version.h"
#include "install/download_manager.h"
#include "storage/database.h"

#include <QApplication>
#include <QMainWindow>

#include <exception>
#include <iostream>
#include <string>

namespace {

int run(QApplication& app) {
  using namespace zorvex;
  startup::load_deployment();
  const Paths& paths = default_paths();
  startup::create_data_folders(paths);

  GamesAPI::instance();
  // The first database handle creates launcher.db with its schema and default settings.
  Database database(paths.db_path);
  // Repairs SYS-BIC.json and starts the download queue.
  DownloadManager::instance();

  startup::fix_ssl_for_exe();

  QMainWindow window;
  window.setWindowTitle(QString::fromStdString("ZORVEX LAUNCHER v" + std::string(VERSION)));
  window.resize(1400, 900);
  window.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  try {
    return run(app);
  } catch (const std::exception& e) {
    zorvex::console::print("Krytyczny błąd: {}", e.what());
  } catch (...) {
    zorvex::console::line("Krytyczny błąd: nieznany wyjątek");
  }
  zorvex::console::line("Naciśnij Enter aby zamknąć...");
  std::string ignored;
  std::getline(std::cin, ignored);
  return 1;
}
