/*
 * Builds the launcher's main window and joins its parts through callbacks. The constructor starts
 * sign-in, creates the managers and composes the views; show_main_interface() later builds the
 * layout, starts the services and opens the store view, again after each new sign-in. View changes
 * go through the navigator, and the parts reach one another through lambdas that look up members
 * at call time, so some may be wired before their target exists. Exits pass through the exit
 * controller's guards to run_shutdown(), which gathers what has to be stopped. Many methods test
 * layout_ or an optional manager for null, because they can run before the layout exists or where
 * the environment supplies no such service.
 */
#include "app/zorvex_launcher.h"

#include "app/layout/header_bar.h"
#include "app/layout/main_layout.h"
#include "app/layout/navigation_column.h"
#include "app/layout/notification_badge.h"
#include "app/layout/navigation_sounds.h"
#include "app/layout/sidebar.h"
#include "media/sound_manager.h"
#include "ui/chrome/greeting_popup.h"
#include "media/adult_approved_manager.h"
#include "media/radio_manager.h"
#include "media/radio_warning_dialog.h"
#include "media/radio_widget.h"
#include "media/weather_widget.h"
#include "app/layout/status_bar.h"
#include "app/lifecycle/shutdown_sequence.h"
#include "app/lifecycle/window_icon.h"
#include "app/navigation/default_views.h"
#include "app/notifications/notifications_view.h"
#include "app/settings/settings_view.h"
#include "app/social/friends_page.h"
#include "core/debouncer.h"
#include "app/shortcuts/shortcut_bindings.h"
#include "app/shortcuts/shortcuts_help_window.h"
#include "app/views/game_manager_library.h"
#include "updates/running_updates.h"
#include "app/views/library_view.h"
#include "client/games_api.h"
#include "client/playtime_tracker.h"
#include "client/shared_state.h"
#include "core/console.h"
#include "core/dispatcher.h"
#include "core/os_error.h"
#include "core/time_text.h"
#include "social/group_chat_manager.h"
#include "social/social_manager.h"
#include "updates/running_updates.h"
#include "ui/chrome/star_background.h"
#include "ui/chrome/toast_manager.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_entry.h"
#include "ui/kit/themed_label.h"
#include "ui/shell/content_area.h"

#include <QCloseEvent>
#include <QScreen>

#include <algorithm>
#include <future>

namespace zorvex {

// env_ is declared first, so it is filled before the other initialisers run. They must read env_,
// not the parameter, which has been moved from by then. The lambdas only capture this here; the
// managers they use are created further down, in _init_managers().
ZorvexLauncher::ZorvexLauncher(LauncherEnvironment environment)
    : env_(std::move(environment)),
      session_({.window = this,
                .account = *env_.account,
                .open_sign_in_window = env_.open_sign_in_window,
                .fetch_games = env_.fetch_games,
                .show_main_interface = [this] { show_main_interface(); },
                .end_application = env_.end_application,
                .signing_out = [this] { stop_notification_poller(); },
                .signed_out =
                    [this] {
                      close_discord();
                      end_social_session();
                    }}),
      navigator_(*this),
      status_monitor_(*env_.games_api, {.interval = env_.status_interval,
                                        .on_back_online = [this] { back_online(); }}),
      exit_(this, [this] { _shutdown(); }) {
  setWindowTitle(ui::qt_text(WINDOW_TITLE));
  // fit_to_content() uses this minimum as its lower bound, even on a screen with less free space.
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  hide();

  // The icon is read meanwhile.
  auto icon = std::async(std::launch::async, read_window_icon, env_.program_folder);
  // The sign-in gate comes first: its catalogue loader posts the main interface, which is
  // therefore built only after construction has finished, with every manager present.
  StepSequence({
      {"sign_in_gate", [this] { session_._init_auth(); }},
      {"background", [this] { create_background(); }},
      {"managers", [this] { _init_managers(); }},
      {"shortcuts", [this] { bind_shortcuts(); }},
      {"window_icon", [this, &icon] { set_window_icon(*this, icon.get()); }},
  }).run(env_.observer);
}

// The monitor's thread calls back_online(), which uses env_ and guard_, so it has to stop while
// the members still exist. The radio was given this window as its master in _init_managers(), and
// that pointer is taken back before the window goes.
ZorvexLauncher::~ZorvexLauncher() {
  status_monitor_.stop();
  if (env_.radio) env_.radio->set_parent_master(nullptr);
}

void ZorvexLauncher::create_background() {
  // A plain child of the window, outside the central widget's layout: lower() keeps it behind its
  // siblings, and resizeEvent() has to resize it by hand.
  background_ = new ui::StarBackground(this);
  background_->setGeometry(rect());
  background_->lower();
}

// The order of the steps matters. The database comes first because later steps dereference db_,
// and the game library must exist before the update manager copies its pointer. The compose calls
// come last: they read raw pointers such as playtime_tracker_.get() and test sound_manager_ once,
// so a manager made after them would go unnoticed.
void ZorvexLauncher::_init_managers() {
  StepSequence({
      {"db", [this] { db_.emplace(env_.paths.db_path); }},
      {"game_manager",
       [this] {
         // Without a factory, or when it returns null, both game_manager_ and game_library_ stay
         // null, and the code that uses the library has to allow for that.
         if (env_.make_game_manager) game_manager_ = env_.make_game_manager(*db_);
         if (game_manager_) game_library_ = std::make_shared<GameManagerLibrary>(game_manager_);
       }},
      {"group_chat_manager",
       [this] {
         if (env_.make_group_chat_manager) group_manager_ = env_.make_group_chat_manager();
       }},
      {"discord_rpc",
       [this] {
         if (env_.make_discord_presence) discord_rpc_ = env_.make_discord_presence();
         // The navigator gets the address of the object inside view_presence_. That member is
         // declared before navigator_ and so is destroyed after it, which keeps the pointer valid
         // for the navigator's whole life.
         if (discord_rpc_) navigator_.set_presence(&view_presence_.emplace(*discord_rpc_));
       }},
      {"toast_manager",
       [this] { toast_manager_ = std::make_unique<ui::ToastManager>(this, env_.toast_fade_step_ms); }},
      {"update_checker_and_executor", [this] { create_game_updates(); }},
      {"sound_manager", [this] { create_sound_manager(); }},
      {"radio_manager", [this] { if (env_.radio) env_.radio->set_parent_master(this); }},
      {"playtime_tracker", [this] { playtime_tracker_ = std::make_unique<PlaytimeTracker>(*db_); }},
      {"search_debouncer", [this] { search_debouncer_ = std::make_unique<Debouncer>(SEARCH_WAIT_MS); }},
  }).run(env_.observer);
  compose_game_views();
  compose_window_views();
  compose_social_views();
}

// Has to run after the game library step, since the lambda below copies the library pointer as it
// is now. That copy also keeps the library alive for as long as the update manager holds the
// lambda. The lambda returns an empty string when there is no library or the game is not running,
// and otherwise the text that says why the update cannot start.
void ZorvexLauncher::create_game_updates() {
  std::unique_ptr<GameUpdateManager> manager;
  if (env_.make_update_manager)
    manager = env_.make_update_manager([library = game_library_](const std::string& game_id) {
      // The script would replace the files of a program that runs from them.
      return library && library->is_game_running(game_id)
                 ? std::string("Gra jest uruchomiona - zamknij ją przed aktualizacją")
                 : std::string();
    });
  // Two of these callbacks lead to notifications_, which is created only later, in
  // compose_window_views(). The badge update checks for that, but show_popup dereferences it
  // directly, so no check that may raise a popup can run before the composition is finished.
  game_updates_.emplace(GameUpdateController::Options{
      .host = this,
      .db = &*db_,
      .checker = env_.update_checker,
      .manager = std::move(manager),
      .show_popup =
          [this](const QString& title, const QString& message,
                 std::optional<std::int64_t> notif_id, std::function<void()> on_click) {
            notifications_->raise_notification_popup(title, message, notif_id,
                                                     std::move(on_click));
          },
      .update_notification_badge = [this] { update_notification_badge(); },
      .refresh_library = [this] { refresh_library(); },
  });
  // Installed only once game_updates_ holds a controller, because the guard dereferences it on
  // every exit request.
  exit_.set_work_guard([this] { return game_updates_->may_exit(); });
  create_self_update();
}

// Without a factory the controller receives a null updater. The second exit guard is set here too,
// beside the work guard from create_game_updates().
void ZorvexLauncher::create_self_update() {
  self_update_.emplace(SelfUpdateController::Options{
      .window = this,
      .updater = env_.make_self_updater ? env_.make_self_updater() : nullptr,
      .busy =
          [this] {
            // Busy means that a game update is running or that the environment reports a download.
            // If the environment has no downloads_running function, only the updates count.
            return RunningUpdates::instance().any() ||
                   (env_.downloads_running && env_.downloads_running());
          },
      .show_whats_new_with_update = [this] { check_and_show_whats_new(); },
      .stop_for_update = [this] { _shutdown_for_update(); },
  });
  // The exit controller passes the rest of the exit as proceed, and the self-update controller
  // takes it over, so the exit goes on only when that controller calls it.
  exit_.set_update_guard(
      [this](std::function<void()> proceed) { self_update_->guard_exit(std::move(proceed)); });
}

// The two objects need each other: game_actions_ is built from *games_, while the
// make_recent_games callback in games_ dereferences game_actions_. Creating games_ first works
// because the callback looks the actions up when called, so nothing may call it before the second
// emplace.
void ZorvexLauncher::compose_game_views() {
  games_.emplace(GamesServices{
      .db = *db_,
      .library = game_library_,
      .fetch_games = [api = env_.games_api](bool force) { return api->fetch_games(force); },
      .when_catalogue_complete =
          [api = env_.games_api](std::function<void()> fn) {
            return api != nullptr && api->when_disk_copy_adopted(std::move(fn));
          },
      .check_game_updates = env_.update_checker ? UpdateCheck([this](const std::string& game_id,
                                                                     const std::string& version) {
        return game_updates_->check_game_updates(game_id, version);
      })
                                                : UpdateCheck(),
      .is_download_paused = env_.is_download_paused,
      .manual_check_updates = [this] { manual_check_updates(); },
      .show_update_dialog =
          [this](const std::string& game_id, const nlohmann::ordered_json& update_info,
                 ui::GameCard* card) { show_update_dialog(game_id, update_info, card); },
      .make_recent_games = [this](QWidget* parent) { return game_actions_->make_recent_games(parent); },
  });
  // The playtime tracker and the Discord presence are passed as raw pointers read at this moment,
  // so both must have been created already. The presence may be null. Both owners are declared
  // before game_actions_ and therefore outlive it.
  game_actions_.emplace(
      *this, *games_,
      GameActions::Options{.refresh_store = [this] { refresh_store(); },
                           .refresh_current_view = [this] { refresh_current_view(); },
                           .open_download_dialog = env_.open_download_dialog,
                           .games_folder = env_.paths.games_dir,
                           .is_installing =
                               [installing = env_.is_installing](const std::string& game_id) {
                                 // A game counts as installing during a download and also during
                                 // an update. For example, with no is_installing in the
                                 // environment but an update running for this id, the first half
                                 // is false and the second makes the answer true.
                                 return (installing && installing(game_id)) ||
                                        RunningUpdates::instance().is_running(game_id);
                               },
                           .open_folder = env_.open_folder,
                           .playtime = playtime_tracker_.get(),
                           .presence = discord_rpc_.get(),
                           .show_installed_games = [this] { show_installed_games(); }});
  register_default_views(navigator_, *game_actions_, *games_);
}

// Here the order is looser than it looks, as most callbacks find their target through this when
// they run. The firm rules are that notifications_ and settings_ exist before the views that take
// them by dereference, and that the sound manager has been created, since the choice of sound
// callbacks is made once.
void ZorvexLauncher::compose_window_views() {
  social_.emplace(SocialController::Options{
      .host = *this,
      .navigator = navigator_,
      .social = env_.social,
      // A group chat opens from the friends view, with the view's group chat client.
      .group_manager = [this]() -> GroupChatManager* {
        // Looked up on each call, because the friends view comes and goes with the page. Without
        // one the answer is null, not the window's own client.
        FriendsView* friends = friends_view();
        return friends != nullptr ? &friends->group_manager : nullptr;
      }});

  // Only composed here, not started. Its popup callback dereferences notifications_, which the
  // next statement creates; the start comes later, from _start_services() or the settings.
  poller_.emplace(
      NotificationPollerHost::Parts{
          .window = this,
          .show_notification_popup =
              [this](const std::string& title, const std::string& message,
                     std::optional<std::int64_t> notif_id, std::function<void()> on_click) {
                show_notification_popup(ui::qt_text(title), ui::qt_text(message), notif_id,
                                        std::move(on_click));
              },
          .update_notification_badge = [this] { update_notification_badge(); },
          .nav = [this](std::string_view view) { nav(view); },
          .show_store_game_details_by_id =
              [this](const std::string& game_id) { show_store_game_details_by_id(game_id); },
          .open_chat_with_friend =
              [this](const std::string& friend_name) { open_chat_with_friend(friend_name); },
          .play_notification_sound = [this] { play_notification_sound(); },
          .mark_notification_read = [this](std::int64_t id) { db_->mark_notification_read(id); }},
      env_.make_notification_poller);

  notifications_.emplace(NotificationsController::Options{
      .db = *db_, .host = *this, .badge = [this]() -> NotificationBadge* {
        // The badge belongs to the layout, which is rebuilt for each main interface, so it is
        // looked up every time and never stored. Before the first build_ui() the answer is null.
        return layout_ ? layout_->sidebar()->navigation()->badge() : nullptr;
      }});
  navigator_.register_view("notifications", std::make_unique<NotificationsView>(*notifications_));

  // Without a sound manager the settings get an empty Sounds, so none of its callbacks may be
  // assumed to be set. The poller callbacks let a changed setting take effect in the same run.
  settings_.emplace(SettingsController::Options{
      .db = *db_,
      .background = [this] { return background(); },
      .sounds = sound_manager_ ? SettingsController::Sounds{
                                     .enabled = [this] { return sound_manager_->get_status(); },
                                     .set_enabled = [this](bool on) {
                                       on ? sound_manager_->enable() : sound_manager_->disable();
                                     }}
                               : SettingsController::Sounds{},
      .poller = {.running = [this] { return poller_->running(); },
                  .start = [this] { start_notification_poller(); },
                  .stop = [this] { stop_notification_poller(); }},
      .speed_limit = env_.download_speed_limit});
  whats_new_.emplace(WhatsNewController::Options{.window = this,
                                                 .api_url = env_.api_url,
                                                 .version = std::string(VERSION),
                                                 .read_file = env_.paths.home / "whatsnew_read.json",
                                                 .news_url = env_.news_url,
                                                 .open_url = env_.open_url});
  navigator_.register_view(
      "settings",
      std::make_unique<SettingsView>(
          *settings_,
          SettingsView::Actions{
              .manual_check_updates = [this] { manual_check_updates(); },
              .check_and_show_whats_new = [this] { check_and_show_whats_new(); },
              .open_whatsnew_website = [this] { _open_whatsnew_website(); },
              .discord_connected =
                  [this] { return discord_rpc_ && discord_rpc_->is_connected(); },
              .check_server_online =
                  [api = env_.games_api] { return api->check_server_online(); },
              .games_in_cache =
                  [] {
                    // The local pointer keeps this catalogue alive while its size is read, even if
                    // another one replaces it meanwhile. No catalogue counts as 0 games.
                    const CataloguePtr catalogue = games_data();
                    return catalogue ? catalogue->size() : std::size_t{0};
                  },
              .open_games_folder = [this] { open_games_folder(); },
          }));
}

void ZorvexLauncher::compose_social_views() {
  FriendsPage::Options friends{
      .social = env_.social,
      .group_manager = group_manager_.get(),
      .open_chat = [this](const std::string& name) { open_chat_with_friend(name); },
      .open_group_chat = [this](const std::string& id, const std::string& name) {
        open_group_chat(id, name);
      }};
  auto page = std::make_unique<FriendsPage>(std::move(friends));
  // The raw pointer has to be taken before the move below, which leaves page null. The navigator
  // then owns the page, and friends_view() reaches it through this pointer.
  friends_page_ = page.get();
  navigator_.register_view("friends", std::move(page));
}

FriendsView* ZorvexLauncher::friends_view() const {
  return friends_page_ != nullptr ? friends_page_->view() : nullptr;
}

// The error_code overload reports failure without throwing, and a folder that already exists is
// not an error. On failure the reason goes to the console and to a dialog, and nothing is opened.
void ZorvexLauncher::open_games_folder() {
  const std::filesystem::path& folder = env_.paths.games_dir;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    console::print("❌ Nie można utworzyć folderu gier {}: {}", folder.string(), error.message());
    ui::show_error(this, ui::qt_text("Nie można utworzyć folderu gier " + folder.string() + ": " +
                                     os_error_text(error.value())));
    return;
  }
  if (env_.open_folder) env_.open_folder(folder);
}

void ZorvexLauncher::bind_shortcuts() {
  ShortcutBindings::bind(this, {.nav = [this](std::string_view view) { nav(view); },
                                .confirm_exit = [this] { confirm_exit(); },
                                .refresh_current_view = [this] { refresh_current_view(); },
                                .show_shortcuts_help = [this] { show_shortcuts_help(); },
                                .manual_check_updates = [this] { manual_check_updates(); }});
}

// Runs again after a second sign-in, so it first clears the old interface. build_ui() must come
// before fit_to_content(), which dereferences layout_, and before the services, whose status lines
// are dropped while there is no status bar. The exchange in the updater step returns the old flag:
// false the first time, so the check runs, and true from then on, so it is skipped.
void ZorvexLauncher::show_main_interface() {
  StepSequence({
      {"clear", [this] { clear(); }},
      {"build_ui", [this] { build_ui(); }},
      {"fit_to_content", [this] { fit_to_content(); }},
      {"services", [this] { _start_services(); }},
      {"store", [this] { nav("store"); }},
      {"auto_update_check", [this] { game_updates_->schedule_auto_check(); }},
      // Once the window is up, and once per run: a second sign-in finds the same launcher.
      {"self_update_check",
       [this] { if (!std::exchange(self_update_checked_, true)) check_and_run_updater(); }},
      {"greeting", [this] { schedule_greeting(); }},
  }).run(env_.observer);
}

// sound_manager_ may stay null, either without a factory or when the factory returns null;
// play_sound() then does nothing. The database step must have run, as the stored choice is read
// here.
void ZorvexLauncher::create_sound_manager() {
  if (!env_.make_sound_manager) return;
  sound_manager_ = env_.make_sound_manager();
  if (!sound_manager_) return;
  // Sounds start on in every run; the stored choice applies at once.
  if (db_->get_setting("sound_enabled", "1") == "0") sound_manager_->disable();
  // The device opens on the event loop's first turn, inside the wait before the window shows,
  // rather than holding the loop's start (SDL may probe every sound system first).
  ui::post(guard_.guard(), [this] { sound_manager_->open(); });
}

void ZorvexLauncher::play_sound(std::string_view action) {
  if (sound_manager_) sound_manager_->play(action);
}

void ZorvexLauncher::schedule_greeting() {
  if (greeting_scheduled_) return;
  // Set before the setting is read, so the decision is made once per run: a greeting that was
  // switched off at the first interface does not appear after a later sign-in, even if the setting
  // has changed since.
  greeting_scheduled_ = true;
  // A setting that was never stored reads as "1", so a new user sees the greeting.
  if (db_->get_setting("show_greeting", "1") != "1") return;
  ui::post(guard_.guard(), [this] {
    // The user is read when the delay has passed, not when the greeting was scheduled, so the name
    // fits whoever is signed in by then.
    std::optional<QString> username;
    if (const auto user = current_user()) username = ui::qt_text(user->username);
    auto* greeting = new ui::GreetingPopup(
        this, username,
        {.play = [this](std::string_view action) { play_sound(action); },
         .never_again = [this] { db_->set_setting("show_greeting", "0"); }});
    greeting->show();
  }, GREETING_DELAY_MS);
}

void ZorvexLauncher::clear() {
  if (background_) background_->destroy();
  // Detached before the old layout goes, because the navigator was given that layout's navigation
  // column in build_ui().
  navigator_.attach(nullptr);
  // takeCentralWidget() hands ownership to the caller, so the widget must be deleted here.
  // deleteLater() waits for the event loop, since the call may come from a handler of a widget
  // inside the old layout; hiding it removes it from view at once.
  if (QWidget* previous = takeCentralWidget()) {
    previous->hide();
    previous->deleteLater();
  }
}

void ZorvexLauncher::fit_to_content() {
  // The window sets no size of its own: it takes what its content asks for, the sidebar's
  // whole column (down to "⚙️ USTAWIENIA") included, as far as the screen's free area allows.
  layout_->ensurePolished();
  // The layout was polished just above so that its style, fonts and paddings are applied before
  // the size hints are read.
  QSize wanted = sizeHint().expandedTo(minimumSize());
  wanted.setHeight(std::max(wanted.height(), layout_->sidebar()->content_height()));
  if (const QScreen* target = screen()) {
    // The difference between the outer and inner size is the title bar and borders. resize() sets
    // the inner size only, so the frame has to be taken off the free area.
    const QSize frame = frameGeometry().size() - geometry().size();
    // The minimum is applied last and wins. With 1040 pixels of free height and a 32 pixel frame
    // the limit is 1008, so a wanted height of 1100 becomes 1008. With 720 free the limit is 688,
    // and the height is raised back to 700.
    wanted = wanted.boundedTo(target->availableGeometry().size() - frame).expandedTo(minimumSize());
  }
  resize(wanted);
}

void ZorvexLauncher::build_ui() {
  std::optional<QString> username;
  if (const auto user = current_user()) username = ui::qt_text(user->username);
  auto* layout = new MainLayout(this, username,
                                {.sidebar = {.nav = [this](std::string_view view) { nav(view); },
                                             .logout = [this] { logout(); },
                                             .show_stats = [this] { show_stats_window(); },
                                             .weather = weather_card(),
                                             .radio = radio_card()},
                                 .search_change = [this] { _on_search_change(); }});
  // The window takes ownership of the layout here. layout_ is a QPointer that only observes it and
  // turns null when the widget is destroyed.
  setCentralWidget(layout);
  layout_ = layout;
  navigator_.attach(layout->sidebar()->navigation());
  if (sound_manager_)
    attach_navigation_sounds(*layout->sidebar()->navigation(),
                             [this](std::string_view action) { play_sound(action); });
  // Must follow the assignment of layout_, through which the badge is found. The new badge knows
  // nothing of the count that the previous layout showed.
  update_notification_badge();
}

// The city is loaded and saved through the database, so the choice survives both a rebuilt sidebar
// and a restart.
std::function<QWidget*(QWidget*)> ZorvexLauncher::weather_card() {
  if (!env_.weather) return {};
  return [this](QWidget* parent) {
    return new WeatherWidget(
        parent, {.services = *env_.weather,
                 .city_setting = {.load = [this] { return db_->get_setting("weather_city"); },
                                  .save = [this](const std::string& city) {
                                    db_->set_setting("weather_city", city);
                                  }}});
  };
}

std::function<QWidget*(QWidget*)> ZorvexLauncher::radio_card() {
  if (!env_.radio) return {};
  return [radio = env_.radio](QWidget* parent) { return new RadioWidget(parent, *radio); };
}

void ZorvexLauncher::show_radio_warning_dialog(const std::string& station_name,
                                               const std::vector<std::string>& warnings,
                                               const std::string& station_slug,
                                               std::function<void()> on_accept,
                                               std::function<void()> on_reject) {
  new RadioWarningDialog(this, station_name, warnings, station_slug, std::move(on_accept),
                         std::move(on_reject), env_.radio);
}

// Called for every main interface, so it also restarts the social polling and the notification
// poller that signing out has stopped. A missing http_notifications setting reads as "0", which
// leaves the poller off.
void ZorvexLauncher::_start_services() {
  start_status_monitoring();
  refresh_server_status();
  if (env_.social) env_.social->start();
  if (db_->get_setting("http_notifications", "0") == "1") start_notification_poller();
}

void ZorvexLauncher::start_notification_poller() { poller_->start(); }

void ZorvexLauncher::stop_notification_poller() { poller_->stop(); }

void ZorvexLauncher::end_social_session() {
  // The lists of the user who signed out must not answer for the next one.
  if (env_.social) {
    // Polling stops before the caches are cleared; a poll still at work could otherwise put the
    // old user's lists back.
    env_.social->stop();
    env_.social->clear_caches();
  }
  if (group_manager_) group_manager_->clear_cache();
}

// Navigation comes first so that the library is the view on screen when its filter changes. If no
// LibraryView is registered under that name, the cast gives null and only the navigation takes
// place.
void ZorvexLauncher::show_installed_games() {
  nav("library");
  if (auto* library = dynamic_cast<LibraryView*>(navigator_.builder("library")))
    library->show_filter(LibraryFilter::installed);
}

// The presence is cleared while the connection is still open, since clearing it needs that
// connection. The object itself is kept, and both sign-out and shutdown use this method.
void ZorvexLauncher::close_discord() {
  if (!discord_rpc_) return;
  discord_rpc_->clear_presence();
  discord_rpc_->disconnect();
}

void ZorvexLauncher::refresh_server_status() {
  status_monitor_.refresh_server_status(guard_.guard(), status_line_to_status_bar());
}

void ZorvexLauncher::start_status_monitoring() {
  status_monitor_.start_status_monitoring(guard_.guard(), status_line_to_status_bar());
}

void ZorvexLauncher::back_online() {
  // On the monitor's thread. A launcher started without the server, or continued offline,
  // fetches the catalogue now and shows the current view again with it (and with the library).
  console::line("🔄 Serwer znów odpowiada - odświeżam katalog i widok");
  // The fetch is made on the monitor's thread so that the interface does not wait for it. Only the
  // refresh is posted, after the call has returned, because Qt widgets may be touched only on the
  // UI thread.
  env_.games_api->fetch_games(true);
  ui::post(guard_.guard(), [this] { refresh_current_view(); });
}

ServerStatusMonitor::Show ZorvexLauncher::status_line_to_status_bar() {
  return [this](const StatusText& line) { set_status(ui::qt_text(line.text), line.color_key); };
}

// Each change marks a search as pending and goes through the debouncer with its 300 ms wait, so
// that quick typing does not search once per key.
void ZorvexLauncher::_on_search_change() {
  pending_search_ = true;
  search_debouncer_->debounce(guard_.guard(), [this] { _do_search(); });
}

void ZorvexLauncher::_do_search() {
  // The flag makes a change count once. If _do_search() is called directly before the delayed call
  // fires, that later call finds false and returns. It is reset before the search, so a change
  // made during the search is not lost.
  if (!pending_search_) return;
  pending_search_ = false;
  navigator_.search_current_view();
}

void ZorvexLauncher::show_shortcuts_help() {
  auto* help = new ShortcutsHelpWindow(this);
  help->show();
  help->raise();
  help->activateWindow();
}

// Messages sent before the toast manager is created are dropped silently.
void ZorvexLauncher::show_toast(const QString& message, const std::string& type,
                                const QString& title, std::function<void()> on_click,
                                std::optional<int> duration) {
  if (toast_manager_) toast_manager_->show(message, type, title, std::move(on_click), duration);
}

void ZorvexLauncher::_shutdown() { run_shutdown(env_.end_application); }

void ZorvexLauncher::_shutdown_for_update() {
  run_shutdown([this] {
    console::line("🔄 Zamykam launcher dla aktualizatora");
    // The event loop has to keep running for this second, as the delayed call depends on it. The
    // window is already hidden by then, since run_shutdown() hides it before calling this
    // function.
    ui::post(guard_.guard(), [this] { env_.end_application(); }, UPDATER_EXIT_DELAY_MS);
  });
}

// Only what exists or is running gets a target; the others stay empty. The checks are made now,
// while the actions run inside ShutdownSequence. It dereferences poller_ and playtime_tracker_
// without a test, so _init_managers() must have finished. The argument is the one difference
// between a normal exit, which ends the loop directly, and an exit for the updater, which delays
// it.
void ZorvexLauncher::run_shutdown(std::function<void()> end_event_loop) {
  ShutdownSequence::Targets targets;
  if (discord_rpc_) targets.close_discord = [this] { close_discord(); };
  targets.stop_playtime_tracking = [this] { playtime_tracker_->stop(); };
  if (poller_->running()) targets.stop_notification_poller = [this] { stop_notification_poller(); };
  if (env_.social && env_.social->is_running())
    targets.stop_social_polling = [social = env_.social] { social->stop(); };
  if (env_.radio)
    targets.stop_radio = [radio = env_.radio] {
      radio->shutdown();
      radio->approvals().shutdown();
    };
  targets.store_last_logout = [this] {
    // The time is stored only while a user is signed in, so closing the launcher at the sign-in
    // window keeps the earlier value.
    if (current_user()) db_->set_setting("last_logout", iso_now());
  };
  targets.home = env_.paths.home;
  targets.end_application = [this, end_event_loop = std::move(end_event_loop)] {
    // The monitor stops before the loop ends, so that its thread posts no further refresh to a
    // window that is closing.
    status_monitor_.stop();
    hide();
    end_event_loop();
  };
  ShutdownSequence(std::move(targets)).run(env_.observer);
}

void ZorvexLauncher::_on_window_close() {
  console::line("🔴 Kliknięto X - wywołuję confirm_exit()");
  confirm_exit();
}

void ZorvexLauncher::closeEvent(QCloseEvent* event) {
  // The window never closes on its own: every exit goes through the guarded exit.
  event->ignore();
  _on_window_close();
}

void ZorvexLauncher::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The first resize events can arrive before the background is created, and clear() destroys it,
  // hence the test.
  if (background_) background_->setGeometry(rect());
}

// Refreshes a view by its name, whichever view is current, and does nothing when no builder is
// registered under that name.
void ZorvexLauncher::refresh_view(std::string_view view) {
  if (ui::ViewBuilder* builder = navigator_.builder(view)) builder->refresh();
}

ui::ContentArea* ZorvexLauncher::content() { return layout_ ? layout_->content() : nullptr; }

void ZorvexLauncher::set_header_title(const QString& title) {
  if (layout_) layout_->header()->title()->set_text(title);
}

// Without a layout the text is empty, which a view cannot tell apart from an empty search field.
QString ZorvexLauncher::search_text() const {
  return layout_ ? layout_->header()->search_entry()->text() : QString();
}

// Called through the status monitor's callback, possibly while no layout exists; such a line is
// dropped and not shown later.
void ZorvexLauncher::set_status(const QString& text, std::string_view color) {
  if (layout_) layout_->status_bar()->set_status(text, color);
}

}  // namespace zorvex
