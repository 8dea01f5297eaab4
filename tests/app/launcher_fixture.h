#pragma once

#include "app/session/account_gate.h"
#include "app/zorvex_launcher.h"
#include "client/games_api.h"
#include "social/social_manager.h"
#include "support/console_capture.h"
#include "support/fake_https_server.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "ui/kit/dialogs.h"
#include "ui/shell/view_builder.h"
#include "ui/shell/view_presence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvex::testing {

// The account manager as the main window sees it, answering what the test sets.
class FakeAccountGate : public AccountGate {
 public:
  explicit FakeAccountGate(std::vector<std::string>& log) : log_(log) {}

  std::optional<TokenRecord> load_token() override;
  bool take_sign_in_notice() override { return std::exchange(notice, false); }
  void clear_token() override;

  std::optional<TokenRecord> stored_user;  // what load_token restores
  bool notice = false;
  int cleared = 0;

 private:
  std::vector<std::string>& log_;
};

// A view that records what the navigator asks of it.
class RecordingView : public ui::ViewBuilder {
 public:
  explicit RecordingView(QString title) : title_(std::move(title)) {}
  void build(ui::ViewHost& host) override;
  void refresh() override { ++refreshes; }
  void search() override { ++searches; }

  int builds = 0;
  int refreshes = 0;
  int searches = 0;

 private:
  QString title_;
};

class RecordingPresence : public ui::ViewPresence {
 public:
  void set_browsing_store() override { calls.push_back("store"); }
  void set_browsing_library() override { calls.push_back("library"); }
  std::vector<std::string> calls;
};

// A main window on a temporary HOME, a fake account manager, a catalogue client against a fake
// server and a manual dispatcher; dialogs are answered and recorded.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TokenRecord user(std::string name = "kosmonauta") const;
  std::unique_ptr<ZorvexLauncher> make_launcher();
  bool start_event_loop = true;  // make_launcher tells the launcher the event loop starts
  // A launcher started with a stored sign-in, its main interface built.
  std::unique_ptr<ZorvexLauncher> signed_in_launcher();

  // Waits until a worker has posted `count` functions (threads finishing, no interval).
  void wait_for_posts(std::size_t count = 1);
  // Runs what the Qt event loop has deferred (deletions).
  static void settle();
  // While held, the fake server's "/health" answers only once released: a status probe stays
  // in flight for as long as the test needs.
  void hold_health();
  void release_health();

  TempDir home;
  FakeHttpsServer server;
  std::unique_ptr<GamesAPI> games_api;
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
  std::vector<std::string> steps;
  FakeAccountGate account{steps};
  std::atomic<int> catalogue_loads = 0;
  std::function<void()> catalogue_failure;  // throws when set
  QWidget* sign_in_window = nullptr;
  std::function<void()> sign_in_success;
  std::function<void()> sign_in_close;
  int sign_in_windows_opened = 0;
  int ended = 0;
  std::vector<ui::DialogRequest> dialogs;
  SocialManager* social = nullptr;  // the program's social client, when a test gives one
  // The window's notification poller, when a test gives one.
  std::function<std::shared_ptr<HTTPNotificationManager>(NotificationHost&, std::weak_ptr<const void>)>
      make_notification_poller;
  // The window's interface sounds, when a test gives them.
  std::function<std::unique_ptr<SoundManager>()> make_sound_manager;
  RadioManager* radio = nullptr;     // the program's radio, when a test gives one
  SettingsController::SpeedLimit download_speed_limit;  // when a test gives one
  std::vector<std::filesystem::path> opened_folders;  // shown in the file browser
  // What "/api/whatsnew/" answers (set before the window asks); empty: 503.
  std::string whats_new_answer;
  ConsoleCapture console;

 private:
  ui::DialogRunner previous_runner_;
  std::mutex whats_new_mutex_;
  std::mutex health_mutex_;
  std::condition_variable health_released_;
  bool health_held_ = false;
};

}  // namespace zorvex::testing
