#pragma once

#include "app/lifecycle/step_sequence.h"
#include "app/session/session_flow.h"
#include "app/settings/settings_controller.h"
#include "app/status/server_status_monitor.h"
#include "app/views/game_actions.h"
#include "client/game_record.h"
#include "media/weather_services.h"
#include "core/paths.h"
#include "ui/chrome/toast_notification.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorvex {

namespace media {
class DiscordRichPresence;
}

class AccountGate;
class Database;
class GamesAPI;
class GameManager;
class GameUpdateChecker;
class GameUpdateManager;
class SelfUpdater;
class GroupChatManager;
class HTTPNotificationManager;
class NotificationHost;
class RadioManager;
class SocialManager;
class SoundManager;

// What the main window is built from: the program-wide instances it works with, and the
// factories and intervals that tests replace. production_environment(instances) gives the real
// ones.
struct LauncherEnvironment {
  Paths paths;
  std::filesystem::path program_folder;  // the folder of the launcher's own files (its icon)
  AccountGate* account = nullptr;        // required
  GamesAPI* games_api = nullptr;         // required: the catalogue client
  std::function<CataloguePtr()> fetch_games;
  SignInWindowFactory open_sign_in_window;
  // The program-wide library client on the window's database; may give nothing in tests.
  std::function<std::shared_ptr<GameManager>(Database& db)> make_game_manager;
  // The program's friends and direct-chat client: its polling runs with the services and stops
  // at logout and at shutdown. Unset: there is nothing to poll.
  SocialManager* social = nullptr;
  // The notification poller on `host`, made when `http_notifications` is "1"; posts to the host
  // carry `guard`. Unset: the window has no poller.
  std::function<std::shared_ptr<HTTPNotificationManager>(NotificationHost& host,
                                                         std::weak_ptr<const void> guard)>
      make_notification_poller;
  // The window's own group chat client; may give nothing in tests.
  std::function<std::unique_ptr<GroupChatManager>()> make_group_chat_manager;
  // The program's game-update checker; unset, no game is checked for updates.
  GameUpdateChecker* update_checker = nullptr;
  // The window's game-update executor, refusing a game for the reason `busy` gives (the window's
  // own, such as the game running) besides its own; may give nothing in tests.
  std::function<std::unique_ptr<GameUpdateManager>(
      std::function<std::string(const std::string& game_id)> busy)>
      make_update_manager;
  // The launcher's own update; may give nothing (tests, a build without an updater location).
  std::function<std::unique_ptr<SelfUpdater>()> make_self_updater;
  // Whether a download is running or waiting; unset: none.
  std::function<bool()> downloads_running;
  // Whether a game downloads now; unset: none does.
  std::function<bool(const std::string& game_id)> is_installing;
  // Whether a game's download waits paused; unset: none does.
  std::function<bool(const std::string& game_id)> is_download_paused;
  // The window's Discord presence, connecting as it is made; unset: there is none.
  std::function<std::unique_ptr<media::DiscordRichPresence>()> make_discord_presence;
  // The download speed limit of the settings; unset, the settings cannot change it.
  SettingsController::SpeedLimit download_speed_limit;
  // Opens the download dialog of "⬇ Instaluj"; unset, installing does nothing.
  GameActions::OpenDownloadDialog open_download_dialog;
  std::function<void()> end_application;  // ends the event loop
  // Shows a folder in the system's file browser: the failure's words, or empty. Unset, nothing
  // is shown.
  std::function<std::string(const std::filesystem::path& folder)> open_folder;
  // Where the sidebar's weather card asks; unset, the sidebar has no weather card.
  std::optional<WeatherServices::Options> weather;
  // The window's interface sounds; may give nothing in tests (the window is then silent).
  std::function<std::unique_ptr<SoundManager>()> make_sound_manager;
  // The what's-new window: the launcher server it asks, the news site and how a web page opens.
  std::string api_url;
  std::string news_url;
  std::function<void(const std::string& url)> open_url;
  // The program's radio: the sidebar's radio card plays through it, and the window asks for
  // consents and stops it at shutdown. Unset: the sidebar has no radio card.
  RadioManager* radio = nullptr;
  std::chrono::milliseconds status_interval = ServerStatusMonitor::STATUS_INTERVAL;
  int toast_fade_step_ms = ui::ToastNotification::FADE_STEP_MS;
  // Told every named step of construction, of the managers and of the shutdown.
  StepSequence::Observer observer = {};
};

class ProgramInstances;

// The environment of the running program: its folders, the program-wide single instances, the
// real sign-in window.
LauncherEnvironment production_environment(ProgramInstances& instances);

}  // namespace zorvex
