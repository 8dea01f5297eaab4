#include "app/program.h"

#include "app/console_banner.h"
#include "app/program_instances.h"
#include "app/startup.h"
#include "app/zorvex_launcher.h"
#include "core/deployment.h"
#include "core/paths.h"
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

  ProgramInstances instances({.paths = default_paths(), .api_url = deployment().api_url});

  startup::fix_ssl_for_exe();
  ConsoleBanner().show_banner();

  // The window goes before the single instances it works with.
  ZorvexLauncher window(production_environment(instances));
  if (on_window) on_window(window);
  return app.exec();
}

}  // namespace zorvex
