/*
 * Fills in a LauncherEnvironment from the objects that ProgramInstances holds and from the
 * deployment settings. Some fields are plain pointers, paths and addresses, ready at once. The
 * others are functions that run when the launcher calls them: the make_ ones build a new object on
 * each call, the rest ask or steer the shared objects. What the functions share is the one set of
 * games API, account, download and size objects fetched at the top.
 */
#include "app/launcher_environment.h"
#include "app/program_instances.h"
#include "client/game_manager.h"
#include "client/library_disk_copy.h"
#include "client/shared_state.h"
#include "core/version.h"
#include "core/console.h"
#include "core/deployment.h"
#include "media/discord_rich_presence.h"
#include "install/download_dialog.h"
#include "media/sound_manager.h"
#include "platform/process_launcher.h"
#include "social/group_chat_manager.h"
#include "social/http_notification_manager.h"
#include "updates/game_update_manager.h"
#include "updates/self_updater.h"
#include "ui/account/auth_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <unistd.h>

namespace zorvex {

// The closures and several fields refer to objects reached through `instances`, so it has to
// outlive the environment and the managers made from it.
LauncherEnvironment production_environment(ProgramInstances& instances) {
  // A closure that lists `program` in its captures copies the whole Options, not this reference,
  // so its paths and addresses are its own.
  const ProgramInstances::Options& program = instances.options();
  GamesAPI& games_api = instances.games_api();
  AuthManager& auth = instances.auth_manager();
  DownloadManager& downloads = instances.download_manager();
  GameSizeTracker& sizes = instances.game_size_tracker();
  // Designated initialisers have to follow the order in which LauncherEnvironment declares its
  // fields, so a new entry goes in at its declared place and not simply at the end.
  return {
      .paths = program.paths,
      .program_folder = executable_directory(),
      .account = &instances.account_gate(),
      .games_api = &games_api,
      .fetch_games =
          [&games_api] {
            // The fetch comes first, and games_data() is read only after it has returned; whatever
            // the call itself may return is not used.
            games_api.fetch_games_for_start();
            return games_data();
          },
      .open_sign_in_window =
          [&games_api, &auth](QWidget* parent, std::function<void()> on_success,
                              std::function<void()> on_close) -> QWidget* {
        // The window receives the server check as a function, so it can ask again whenever it
        // needs to and does not depend on an answer taken before it opened.
        return new ui::AuthWindow(parent, std::move(on_success), std::move(on_close), auth,
                                  [&games_api] { return games_api.check_server_online(); });
      },
      .make_game_manager =
          [&auth, api_url = program.api_url, home = program.paths.home](Database& db) {
            GameManager::Options options;
            options.api_url = api_url;
            // A function and not a stored value: the headers are taken from `auth` at each use, so
            // a sign-in or logout after the manager was made still counts. The poller and the
            // group chat manager below get theirs the same way.
            options.headers = [&auth] { return auth.get_headers(); };
            options.username = current_username;
            options.library_copy = home / LIBRARY_COPY_FILE_NAME;
            return std::make_shared<GameManager>(db, std::move(options));
          },
      .social = &instances.social_manager(),
      .make_notification_poller =
          [&auth, &games_api, &instances, program](NotificationHost& host,
                                                   std::weak_ptr<const void> guard) {
            // The host is passed on as a bare pointer, with the guard beside it to tell whether it
            // still exists. NotificationPollerControl, for one, passes a guard that expires when
            // the control, and the host inside it, is destroyed.
            return std::make_shared<HTTPNotificationManager>(HTTPNotificationManager::Options{
                .api_url = program.api_url,
                .headers = [&auth] { return auth.get_headers(); },
                .username = current_username,
                .db_path = program.paths.db_path,
                .social = &instances.social_manager(),
                .games =
                    [&games_api] {
                      // Ids and names are copied out, so the poller works on a list of its own and
                      // holds no GamePtr.
                      std::vector<HTTPNotificationManager::KnownGame> games;
                      for (const GamePtr& game : games_api.get_all_games())
                        games.push_back({game->id(), game->name()});
                      return games;
                    },
                .version = std::string(VERSION),
                .host = &host,
                .host_guard = std::move(guard),
                .second = deployment().background(std::chrono::seconds(1)),
                .signed_out_wait =
                    deployment().background(HTTPNotificationManager::SIGNED_OUT_WAIT)});
          },
      .make_group_chat_manager =
          [&auth, api_url = program.api_url] {
            return std::make_unique<GroupChatManager>(GroupChatManager::Options{
                .api_url = api_url, .headers = [&auth] { return auth.get_headers(); }});
          },
      .update_checker = &instances.game_update_checker(),
      .make_update_manager =
          [&downloads, &sizes, program](std::function<std::string(const std::string&)> busy) {
            // The caller's `busy` check is moved into the options and stays with the manager,
            // wrapped in a test that looks at the downloads first.
            return std::make_unique<GameUpdateManager>(GameUpdateManager::Options{
                .paths = program.paths,
                .updater_url = program.updater_url,
                .publisher_public_key = program.publisher_public_key,
                .size_tracker = &sizes,
                .busy_reason = [&downloads, busy = std::move(busy)](const std::string& game_id) {
                  // The update script would write into the folder the download is filling.
                  if (downloads.has_job(game_id))
                    return std::string("Gra jest właśnie pobierana - poczekaj na koniec pobierania");
                  // Reached only when the game has no download job, so the message about the
                  // download takes precedence over the caller's reason. With no `busy` function
                  // the answer is an empty string, that is, no reason.
                  return busy ? busy(game_id) : std::string();
                }});
          },
      .make_self_updater =
          [program] {
            // The path and the process id describe the launcher that is running now; both are read
            // when the factory is called.
            return std::make_unique<SelfUpdater>(SelfUpdater::Options{
                .home = program.paths.home,
                .updater_url = program.updater_url,
                .publisher_public_key = program.publisher_public_key,
                .launcher_executable = executable_directory() / "zorvex-launcher",
                .launcher_pid = static_cast<long>(getpid())});
          },
      .downloads_running =
          [&downloads] {
            // Both numbers come from one status, so a job that moves from the queue to active
            // between two questions cannot be missed. Waiting jobs count as well: 0 active and 2
            // queued give true.
            const QueueStatus status = downloads.get_queue_status();
            return status.active + status.queued > 0;
          },
      .is_installing = [&downloads](const std::string& game_id) { return downloads.has_job(game_id); },
      .is_download_paused =
          [&downloads](const std::string& game_id) { return downloads.is_paused(game_id); },
      .make_discord_presence =
          [] {
            // Read when the presence is made, whereas the settings for `weather` and `news_url`
            // below are read while the environment is being built.
            const DeploymentSettings& settings = deployment();
            return std::make_unique<media::DiscordRichPresence>(media::DiscordRichPresence::Options{
                .client_id = settings.discord_client_id,
                .launcher_url = settings.launcher_url,
                .ipc = {},
                .now_seconds = {},
                .connect_at_start = true});
          },
      .download_speed_limit = {.current = [&downloads] { return downloads.speed_limit_mb(); },
                               .apply = [&downloads](double mb) { downloads.set_speed_limit_mb(mb); }},
      .open_download_dialog =
          [&downloads](QWidget* parent, const GamePtr& game,
                       GameActions::DownloadFinished on_complete,
                       std::function<void()> on_ended_unseen) {
            auto* dialog = new ui::DownloadDialog(parent, game, std::move(on_complete), downloads);
            // Passed as a copy, because the connection below moves the function away; in the other
            // order the dialog would be given a moved-from one.
            dialog->set_on_ended_unseen(on_ended_unseen);
            // Cancelling runs the same callback as a download that ends unseen. It is called
            // without a test, so the caller has to pass a function that is not empty.
            QObject::connect(dialog, &ui::DownloadDialog::cancelled, dialog,
                             [on_ended_unseen = std::move(on_ended_unseen)] { on_ended_unseen(); });
          },
      // Not quit(): that would ask every window to close, and the main window never agrees.
      .end_application = [] { QCoreApplication::exit(0); },
      .open_folder =
          [](const std::filesystem::path& folder) {
            // The result carries two texts: the system's own goes to the console, while `error` is
            // returned to the caller.
            const platform::StartResult opened = platform::open_folder(folder);
            if (opened.failure != platform::StartFailure::None)
              console::print("❌ Nie można otworzyć folderu {}: {}", folder.string(),
                             opened.system_error);
            return opened.error;
          },
      .weather = WeatherServices::Options{deployment().geocoding_url, deployment().forecast_url,
                                          deployment().geolocation_url,
                                          deployment().geolocation_fallback_url,
                                          deployment().text_weather_url},
      .make_sound_manager =
          [home = program.paths.home] {
            return std::make_unique<SoundManager>(
                SoundManager::Options{home, deployment().sounds_zip_url});
          },
      .api_url = program.api_url,
      .news_url = deployment().news_url,
      .open_url =
          [](const std::string& url) {
            // A failure ends as a console line here; the caller gets no result, unlike with
            // open_folder.
            if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
              console::print("❌ Nie można otworzyć strony {}", url);
          },
      .radio = &instances.radio_manager(),
  };
}

}  // namespace zorvex
