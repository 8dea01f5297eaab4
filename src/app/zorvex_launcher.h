#pragma once

#include "app/exit/exit_controller.h"
#include "app/launcher_environment.h"
#include "app/layout/main_layout.h"
#include "app/navigation/navigator.h"
#include "app/notifications/notification_poller_control.h"
#include "app/notifications/notifications_controller.h"
#include "app/settings/settings_controller.h"
#include "app/social/social_controller.h"
#include "app/session/session_flow.h"
#include "app/status/server_status_monitor.h"
#include "app/updates/game_update_controller.h"
#include "app/updates/self_update_controller.h"
#include "app/views/discord_view_presence.h"
#include "app/views/game_actions.h"
#include "app/views/games_services.h"
#include "app/whats_new/whats_new_controller.h"
#include "core/version.h"
#include "media/radio_host.h"
#include "storage/database.h"
#include "ui/chrome/star_background.h"
#include "ui/kit/view_guard.h"
#include "ui/shell/view_host.h"

#include <QMainWindow>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace zorvex {

class Debouncer;
class FriendsPage;
class FriendsView;
class GameLibrary;
class GameManager;
class GroupChatManager;
class PlaytimeTracker;
class SoundManager;

namespace ui {
class ToastManager;
}  // namespace ui

// The launcher's main window. It owns what lives as long as it does (the database handle, its
// managers, the sign-in gate, the background services) and composes the parts that do the
// work: the session flow, the layout, the navigator, the status monitor and the guarded exit.
// The operations keep the names that the rest of the launcher knows them by. To its views it
// is the view host.
class ZorvexLauncher : public QMainWindow, public ui::ViewHost, public RadioHost {
  Q_OBJECT

 public:
  static constexpr std::string_view WINDOW_TITLE = zorvex::WINDOW_TITLE;
  static constexpr int MIN_WIDTH = 1200;
  static constexpr int MIN_HEIGHT = 700;
  static constexpr std::chrono::seconds STATUS_INTERVAL = ServerStatusMonitor::STATUS_INTERVAL;
  static constexpr int SEARCH_WAIT_MS = 300;
  // How long the launcher stays after the updater has started.
  static constexpr int UPDATER_EXIT_DELAY_MS = 1000;

  explicit ZorvexLauncher(LauncherEnvironment environment);
  ~ZorvexLauncher() override;

  // Lifecycle.
  // Called just before the event loop runs: the wait before the window shows counts from here.
  void event_loop_starts() { session_.event_loop_starts(); }
  void show_auth_window() { session_.show_auth_window(); }
  void on_auth_success() { session_.on_auth_success(); }
  void load_games_and_show_main() { session_.load_games_and_show_main(); }
  void show_main_interface();
  void logout() { session_.logout(); }
  // Destroys the animated background and the main interface.
  void clear();
  void _shutdown();
  void refresh_current_view() { navigator_.refresh_current_view(); }
  void _on_window_close();

  // The store and library views, and the game actions.
  void refresh_store() { refresh_view("store"); }
  void refresh_library() { refresh_view("library"); }
  void open_store_game_details(const GamePtr& game) {
    game_actions_->open_store_game_details(game);
  }
  void show_store_game_details_by_id(const std::string& game_id) {
    game_actions_->show_store_game_details_by_id(game_id);
  }
  void install_game(const GamePtr& game) { game_actions_->install_game(game); }
  void on_download_complete(bool success, const std::string& message, const std::string& game_id) {
    game_actions_->on_download_complete(success, message, game_id);
  }
  void play_game(const std::string& game_id, const std::string& install_path) {
    game_actions_->play_game(game_id, install_path);
  }
  void check_game_running(const std::string& game_id) {
    game_actions_->check_game_running(game_id);
  }
  void show_hamburger_menu(const GamePtr& game, bool is_installed,
                           const std::string& install_path) {
    game_actions_->show_hamburger_menu(game, is_installed, install_path);
  }
  // Game updates: the checks, their notifications and the update dialogs.
  void auto_check_game_updates() { game_updates_->auto_check_game_updates(); }
  void manual_check_updates() { game_updates_->manual_check_updates(); }
  void show_stats_window() { game_actions_->show_stats_window(); }
  // The library view with its filter on "Zainstalowane".
  void show_installed_games();
  void show_update_notifications(const std::vector<update_info::Record>& updates) {
    game_updates_->show_update_notifications(updates);
  }
  void show_update_dialog_for_game(const update_info::Record& update_info) {
    game_updates_->show_update_dialog_for_game(update_info);
  }
  void show_update_dialog(const std::string& game_id, const update_info::Record& update_info,
                          ui::GameCard* game_card) {
    game_updates_->show_update_dialog(game_id, update_info, game_card);
  }
  void on_game_update_complete(bool success, const std::string& message) {
    game_updates_->on_game_update_complete(success, message);
  }
  GameUpdateController& game_updates() { return *game_updates_; }

  // The launcher's own update.
  void check_and_run_updater() { self_update_->check_and_run_updater(); }
  SelfUpdateController& self_update() { return *self_update_; }
  // The regular shutdown without its countdown, for an updater that has started: the event
  // loop ends a second later.
  void _shutdown_for_update();

  // Layout and navigation.
  void build_ui();
  void fit_to_content();
  void nav(std::string_view view) override { navigator_.nav(view); }
  void show_shortcuts_help();
  void refresh_server_status();
  void start_status_monitoring();
  void _on_search_change();
  void _do_search();

  // Notifications.
  void show_notifications() { nav("notifications"); }
  void update_notification_badge() {
    if (notifications_) notifications_->update_notification_badge();
  }
  void show_notification_popup(const QString& title, const QString& message,
                               std::optional<std::int64_t> notif_id = std::nullopt,
                               std::function<void()> on_click = {}) {
    notifications_->show_notification_popup(title, message, notif_id, std::move(on_click));
  }
  void mark_notif_read(std::int64_t notif_id, QWidget* card) {
    notifications_->mark_notif_read(notif_id, card);
  }

  // Settings.
  void show_settings() { nav("settings"); }
  void toggle_setting(const std::string& key) { settings_->toggle_setting(key); }
  bool toggle_background_animation() { return settings_->toggle_background_animation(); }
  void _toggle_sound_settings(bool on) { settings_->_toggle_sound_settings(on); }
  // Creates GAMES_INSTALL_DIR when it is missing and shows it in the file browser.
  void open_games_folder();
  SettingsController& settings() { return *settings_; }


  void show_toast(const QString& message, const std::string& type = "info",
                  const QString& title = {}, std::function<void()> on_click = {},
                  std::optional<int> duration = std::nullopt) override;

  // What's new: the running version's changes, at most one window; the self-updater's check
  // posts check_and_show_whats_new() to the UI thread.
  void check_and_show_whats_new() { whats_new_->check_and_show_whats_new(); }
  std::optional<WhatsNewEntry> _fetch_whatsnew(const std::string& version) {
    return whats_new_->_fetch_whatsnew(version);
  }
  void _show_whatsnew_fallback(const std::string& version) {
    whats_new_->_show_whatsnew_fallback(version);
  }
  void _on_whatsnew_close() { whats_new_->_on_whatsnew_close(); }
  void _open_whatsnew_website() { whats_new_->_open_whatsnew_website(); }
  WhatsNewController& whats_new() { return *whats_new_; }

  // The interface sounds; null without a sound manager.
  SoundManager* sound_manager() const { return sound_manager_.get(); }
  void play_sound(std::string_view action);
  void play_notification_sound() { play_sound("notification"); }
  static constexpr int GREETING_DELAY_MS = 500;
  // The radio's consent dialog (RadioHost), and the title its listener statistics carry.
  void show_radio_warning_dialog(const std::string& station_name,
                                 const std::vector<std::string>& warnings,
                                 const std::string& station_slug, std::function<void()> on_accept,
                                 std::function<void()> on_reject) override;
  std::string radio_window_title() const override { return windowTitle().toStdString(); }

  // The guarded exit (the close button and Ctrl+Q).
  void confirm_exit() { exit_.confirm_exit(); }

  // ui::ViewHost.
  ui::ContentArea* content() override;
  void set_header_title(const QString& title) override;
  QString search_text() const override;
  void set_status(const QString& text, std::string_view color) override;
  QWidget* dialog_parent() override { return this; }

  Database& db() { return *db_; }
  const std::string& current_view() const { return navigator_.current_view(); }
  Navigator& navigator() { return navigator_; }
  SessionFlow& session() { return session_; }
  ExitController& exit_controller() { return exit_; }
  MainLayout* main_layout() const { return layout_; }
  ui::StarBackground* background() const { return background_; }
  ui::ToastManager* toast_manager() const { return toast_manager_.get(); }
  Debouncer* search_debouncer() const { return search_debouncer_.get(); }
  // The notification poller: made with the services when `http_notifications` is "1", stopped
  // at logout (before the token goes) and at shutdown.
  void start_notification_poller();
  void stop_notification_poller();
  HTTPNotificationManager* http_notification_manager() const {
    return poller_ ? poller_->poller() : nullptr;
  }

  // The friends page and the hand-over to the conversation pages.
  void show_friends() { social_->show_friends(); }
  void open_chat_with_friend(const std::string& friend_name) {
    social_->open_chat_with_friend(friend_name);
  }
  void open_group_chat(const std::string& group_id, const std::string& group_name) {
    social_->open_group_chat(group_id, group_name);
  }
  void show_friends_after_chat() { social_->show_friends_after_chat(); }
  // The friends view now shown, or null.
  FriendsView* friends_view() const;

  // The window's group chat client, for the friends and group chat views; may be absent.
  GroupChatManager* group_manager() const { return group_manager_.get(); }
  // The Discord presence; absent where the environment makes none.
  media::DiscordRichPresence* discord_rpc() const { return discord_rpc_.get(); }
  PlaytimeTracker* playtime_tracker() const { return playtime_tracker_.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void create_background();
  void _init_managers();
  void create_game_updates();
  void create_self_update();
  void run_shutdown(std::function<void()> end_event_loop);
  void compose_game_views();
  void compose_window_views();
  void compose_social_views();
  void bind_shortcuts();
  void _start_services();
  // Stops the social polling and forgets what the social clients kept for the user.
  void end_social_session();
  // Clears the Discord presence and disconnects it (logout and shutdown).
  void close_discord();
  ServerStatusMonitor::Show status_line_to_status_bar();
  void back_online();
  void refresh_view(std::string_view view);
  // The sidebar's weather card on the window's settings; empty without weather services.
  std::function<QWidget*(QWidget*)> weather_card();
  void create_sound_manager();
  // The greeting, once per run after the first main interface, unless switched off.
  void schedule_greeting();
  // The sidebar's radio card on the program's radio; empty without one.
  std::function<QWidget*(QWidget*)> radio_card();

  LauncherEnvironment env_;
  ui::ViewGuard guard_;
  SessionFlow session_;
  // Declared before the navigator: the views' workers use them until it has joined them.
  std::optional<Database> db_;
  std::shared_ptr<GameManager> game_manager_;
  std::shared_ptr<GameLibrary> game_library_;
  std::unique_ptr<GroupChatManager> group_manager_;
  std::unique_ptr<media::DiscordRichPresence> discord_rpc_;
  std::optional<DiscordViewPresence> view_presence_;
  std::unique_ptr<PlaytimeTracker> playtime_tracker_;
  // Before the navigator: the library's workers ask it about updates.
  std::optional<GameUpdateController> game_updates_;
  std::optional<SelfUpdateController> self_update_;
  bool self_update_checked_ = false;
  // Composed once the managers exist.
  std::unique_ptr<SoundManager> sound_manager_;
  std::optional<WhatsNewController> whats_new_;
  bool greeting_scheduled_ = false;
  std::optional<GamesServices> games_;
  std::optional<GameActions> game_actions_;
  std::optional<NotificationsController> notifications_;
  std::optional<SettingsController> settings_;
  FriendsPage* friends_page_ = nullptr;  // owned by the navigator
  Navigator navigator_;
  // After the navigator and the clients: the conversation pages' workers are joined first.
  std::optional<SocialController> social_;
  std::optional<NotificationPollerControl> poller_;
  ServerStatusMonitor status_monitor_;
  ExitController exit_;
  QPointer<ui::StarBackground> background_;
  QPointer<MainLayout> layout_;
  bool pending_search_ = false;

  std::unique_ptr<ui::ToastManager> toast_manager_;
  std::unique_ptr<Debouncer> search_debouncer_;
};

}  // namespace zorvex
