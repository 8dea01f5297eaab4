/*
 * Builds a main window for tests on a temporary home folder, with its surroundings replaced by
 * fakes that a test can steer. SetUp() installs the manual dispatcher, a dialog runner that
 * records and agrees, and a local HTTPS server; make_launcher() then ties the fixture's fields to
 * the window through LauncherEnvironment. The window's delays pass when a test advances the
 * dispatcher. The launcher refers to the fixture's fields, so it must be destroyed before them.
 */
#include "launcher_fixture.h"

#include "client/shared_state.h"
#include "net/http_client.h"
#include "social/group_chat_manager.h"
#include "ui/shell/content_area.h"
#include "ui/shell/view_host.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace zorvex::testing {

// The log is the fixture's `steps`, so this call appears in order among the steps the launcher
// itself reports. A stored user also becomes the current one; without one the current user is left
// alone.
std::optional<TokenRecord> FakeAccountGate::load_token() {
  log_.push_back("load_token");
  if (stored_user) set_current_user(stored_user);
  return stored_user;
}

// Leaves stored_user as it is, so another load_token() would sign the same user in again.
void FakeAccountGate::clear_token() {
  ++cleared;
  set_current_user(std::nullopt);
}

void RecordingView::build(ui::ViewHost& host) {
  ++builds;
  host.set_header_title(title_);
  host.content()->column()->addWidget(new QLabel(title_, host.content()));
}

void LauncherTest::SetUp() {
  // Lets the HTTP client accept the local server's certificate, so it comes before the first
  // request.
  net::set_ca_bundle(FakeHttpsServer::ca_file());
  ui::set_dispatcher(dispatcher);
  // The runner is global and this one captures the fixture, so the previous one is kept for
  // TearDown() to put back.
  previous_runner_ = ui::set_dialog_runner([this](const ui::DialogRequest& request) {
    dialogs.push_back(request);
    return ui::DialogAnswer{true, {}};
  });
  server.routes().Get("/health", [this](const auto&, auto& res) {
    std::unique_lock lock(health_mutex_);
    health_released_.wait(lock, [this] { return !health_held_; });
    res.set_content(R"({"status": "ok", "discord": true})", "application/json");
  });
  server.routes().Get("/games", [](const auto&, auto& res) {
    res.set_content("[]", "application/json");
  });
  server.routes().Get("/api/whatsnew/", [this](const auto&, auto& res) {
    std::lock_guard lock(whats_new_mutex_);
    res.status = whats_new_answer.empty() ? 503 : 200;
    res.set_content(whats_new_answer, "application/json");
  });
  // The routes are in place before the server starts, and the client that is given its address is
  // made afterwards.
  server.start();
  games_api = std::make_unique<GamesAPI>(GamesAPI::Options{
      .api_url = server.origin(), .home = home.path(), .start_auto_refresh = false});
}

void LauncherTest::TearDown() {
  // A probe still held by a test would keep its server thread waiting for good, so it is released
  // first.
  release_health();
  ui::set_dialog_runner(std::move(previous_runner_));
  set_current_user(std::nullopt);
  // Deferred deletions run while the dispatcher is still set, so a destructor that needs it finds
  // it.
  settle();
  ui::set_dispatcher(nullptr);
}

TokenRecord LauncherTest::user(std::string name) const {
  return {.username = std::move(name), .token = "t", .user_id = 1};
}

std::unique_ptr<ZorvexLauncher> LauncherTest::make_launcher() {
  // Plain fields such as `social` and `radio` are read here, so a test sets them before this call.
  // The lambdas read theirs when they run.
  LauncherEnvironment environment{
      .paths = Paths::under(home.path()),
      .program_folder = home.path(),
      .account = &account,
      .games_api = games_api.get(),
      .fetch_games =
          [this] {
            // Runs on the catalogue loader's thread, which is why the counter is atomic. When
            // catalogue_failure throws, no catalogue is returned.
            ++catalogue_loads;
            if (catalogue_failure) catalogue_failure();
            return std::make_shared<const Catalogue>();
          },
      .open_sign_in_window =
          [this](QWidget* parent, std::function<void()> on_success,
                 std::function<void()> on_close) {
            ++sign_in_windows_opened;
            // The window belongs to its parent, and Qt deletes it with the launcher. The callbacks
            // are kept for the test to call in the user's place.
            sign_in_window = new QWidget(parent, Qt::Window);
            sign_in_success = std::move(on_success);
            sign_in_close = std::move(on_close);
            return sign_in_window;
          },
      .social = social,
      .make_notification_poller = make_notification_poller,
      .make_group_chat_manager =
          [this] {
            return std::make_unique<GroupChatManager>(
                GroupChatManager::Options{.api_url = server.origin()});
          },
      .download_speed_limit = download_speed_limit,
      .end_application = [this] { ++ended; },
      .open_folder =
          [this](const std::filesystem::path& folder) {
            opened_folders.push_back(folder);
            return std::string();
          },
      .make_sound_manager = make_sound_manager,
      .api_url = server.origin(),
      .radio = radio,
      .toast_fade_step_ms = 1,
      .observer = [this](std::string_view step) { steps.emplace_back(step); },
  };
  auto launcher = std::make_unique<ZorvexLauncher>(std::move(environment));
  if (start_event_loop) launcher->event_loop_starts();  // as the program does after construction
  return launcher;
}

std::unique_ptr<ZorvexLauncher> LauncherTest::signed_in_launcher() {
  account.stored_user = user();
  account.notice = true;
  auto launcher = make_launcher();
  // Waits for the catalogue loader's main interface itself, not for a number of posts: what an
  // earlier window of the test left queued would count too, and the interface might not be there.
  EXPECT_TRUE(dispatcher->run_until([&] { return launcher->main_layout() != nullptr; }));
  dispatcher->advance(SessionFlow::SHOW_AFTER_SIGN_IN_MS);  // the window's show
  return launcher;
}

// Waits without running anything: the caller still has to run the posts, for example with
// run_due().
void LauncherTest::wait_for_posts(std::size_t count) {
  ASSERT_TRUE(dispatcher->wait_for_pending(count));
}

void LauncherTest::hold_health() {
  std::lock_guard lock(health_mutex_);
  health_held_ = true;
}

void LauncherTest::release_health() {
  {
    std::lock_guard lock(health_mutex_);
    health_held_ = false;
  }
  health_released_.notify_all();
}

void LauncherTest::settle() {
  // Sent explicitly because processEvents() does not carry out deferred deletions outside a
  // running event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

}  // namespace zorvex::testing
