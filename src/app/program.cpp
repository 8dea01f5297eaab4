#include "app/program.h"

#include "app/console_banner.h"
#include "app/program_instances.h"
#include "app/startup.h"
#include "app/zorvex_launcher.h"
#include "core/console.h"
#include "core/deployment.h"
#include "core/paths.h"
#include "platform/instance_lock.h"
#include "storage/database_start.h"
#include "ui/kit/dark_appearance.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/qt_dispatcher_installation.h"
#include "ui/kit/style.h"
#include "ui/kit/theme.h"

#include <QApplication>

namespace zorvex {
namespace {

constexpr const char* ALREADY_RUNNING_TEXT =
    "Zorvex Launcher jest już uruchomiony dla tego użytkownika.\n"
    "Przejdź do otwartego okna launchera.";

}  // namespace

int run_launcher(QApplication& app, const LaunchWatch& watch) {
  const auto step = [&watch](std::string_view name) {
    if (watch.on_step) watch.on_step(name);
  };
  step("theme");
  // The desktop matches the windows to their menu entry (and its icon) by this name.
  QGuiApplication::setDesktopFileName(ZORVEX_APP_ID);
  ui::load_theme();
  ui::apply_dark_appearance(app);
  // Hidden main windows and closed dialogs never end the program; only the shutdown and the
  // sign-in window's own close do.
  QApplication::setQuitOnLastWindowClosed(false);
  const auto dispatcher = ui::install_qt_dispatcher();
  step("data_folders");
  startup::load_deployment();
  startup::create_data_folders(default_paths());
  // Two launchers on one HOME would write the same files at once.
  const platform::InstanceLock instance_lock(default_paths().home);
  if (instance_lock.state() == platform::InstanceLock::State::HeldElsewhere) {
    console::line("⚠️ Zorvex Launcher jest już uruchomiony dla tego użytkownika - kończę");
    ui::show_warning(nullptr, ALREADY_RUNNING_TEXT);
    return 0;
  }
  if (instance_lock.state() == platform::InstanceLock::State::Unavailable)
    console::print("⚠️ Brak blokady jednego launchera: {}", instance_lock.error());
  step("database");
  const DatabaseStart database = prepare_database(default_paths().db_path, std::chrono::system_clock::now());
  if (!database.usable) throw StartupFailure(database.message);
  if (!database.message.empty()) ui::show_warning(nullptr, ui::qt_text(database.message));

  // Before the first connection: the stored sign-in's check leaves with the account manager.
  startup::use_ca_bundle();
  step("program_instances");
  ProgramInstances instances({.paths = default_paths(),
                              .api_url = deployment().api_url,
                              .radio_server_url = deployment().radio_server_url,
                              .radio_stream_url = deployment().radio_stream_url,
                              .updater_url = deployment().updater_url,
                              .publisher_public_key = deployment().publisher_public_key});

  step("fix_ssl_for_exe");
  const std::jthread health_probe = startup::fix_ssl_for_exe();
  step("banner");
  ConsoleBanner().show_banner();

  step("main_window");
  // The window goes before the single instances it works with.
  LauncherEnvironment environment = production_environment(instances);
  environment.observer = watch.on_step;
  ZorvexLauncher window(std::move(environment));
  if (watch.on_window) watch.on_window(window);
  step("event_loop");
  window.event_loop_starts();
  return app.exec();
}

void show_fatal_failure(std::exception_ptr failure) {
  QString text = "Launcher napotkał krytyczny błąd i zostanie zamknięty.\nSzczegóły są w konsoli.";
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const StartupFailure& e) {
    text = ui::qt_text(e.what());
  } catch (...) {
  }
  ui::show_error(nullptr, text);
}

}  // namespace zorvex
