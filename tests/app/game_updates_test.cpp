/*
 * Checks the main window's side of game updates: automatic and manual checks, the library card's
 * button, the end of an update and the question at exit. A check looks games up through a gate in
 * the fixture, so a test can keep it running, and its results arrive as posts that the manual
 * dispatcher runs. Found updates are stored as notifications and pass through show_popup to a real
 * NotificationsController, whose toasts `services` records. The badge and library callbacks only
 * count their calls.
 */
#include "app/notifications/notifications_controller.h"
#include "app/updates/game_update_controller.h"
#include "client/shared_state.h"
#include "storage/database.h"
#include "ui/kit/themed_button.h"
#include "updates/game_size_tracker.h"
#include "updates/game_update_checker.h"
#include "updates/running_updates.h"
#include "updates/update_dialog.h"
#include "views_fixture.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace zorvex::testing {
namespace {

using Texts = std::vector<QString>;

// Three installed games at version 1.0; the catalogue offers 1.1 of g1 and 2.0 of g2, and g3 as
// installed. The window's side of game updates works with a real checker and update executor;
// the checker's catalogue look-ups can be held to keep a check running.
class GameUpdatesTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    publish_games_data(catalogue_of({
        game_record({{"id", "g1"}, {"name", "Gra 1"}, {"version", "1.1"}}),
        game_record({{"id", "g2"}, {"name", "Gra 2"}, {"version", "2.0"}}),
        game_record({{"id", "g3"}, {"name", "Gra 3"}, {"version", "1.0"}}),
    }));
    for (const char* id : {"g1", "g2", "g3"})
      services.db().save_installed_game(id, (home / "Games" / id).string(), "1.0");
    // The controller gets plain pointers to `services`, its database, the checker and the size
    // tracker, so it must be gone before they are. The updater URL names the local machine, so a
    // download started here would not leave it.
    controller = std::make_unique<GameUpdateController>(GameUpdateController::Options{
        .host = &services,
        .db = &services.db(),
        .checker = &checker,
        .manager = std::make_unique<GameUpdateManager>(GameUpdateManager::Options{
            .paths = Paths::under(home.path()),
            .updater_url = "https://127.0.0.1:9",
            .size_tracker = &sizes}),
        .show_popup =
            [this](const QString& title, const QString& message,
                   std::optional<std::int64_t> notif_id, std::function<void()> on_click) {
              notifications.raise_notification_popup(title, message, notif_id,
                                                     std::move(on_click));
            },
        .update_notification_badge = [this] { ++badge_refreshes; },
        .refresh_library = [this] { ++library_refreshes; },
    });
  }

  // The gate opens first: a test that stopped at a failed ASSERT may have left a look-up waiting
  // there, and nothing else would wake it. The controller goes next, while all it points to still
  // exists.
  void TearDown() override {
    release_lookups();
    controller.reset();
    ViewsTest::TearDown();
  }

  // Call it before the check starts, since a look-up that is already past the gate is not stopped.
  void hold_lookups() {
    std::lock_guard lock(gate_mutex_);
    held_ = true;
  }
  // The flag opens the gate and the notification only wakes those already waiting: a look-up that
  // comes later sees held_ false and passes. The lock is dropped before notify_all() so that a
  // woken thread can take it at once.
  void release_lookups() {
    {
      std::lock_guard lock(gate_mutex_);
      held_ = false;
    }
    gate_.notify_all();
  }
  // Runs what the check's worker posts until the check has ended.
  void finish_check() {
    // A failed ASSERT returns from this helper alone, so the calling test goes on even if the
    // check has not ended.
    ASSERT_TRUE(dispatcher->run_until([this] { return !controller->check_running(); }));
  }
  // Dialogs are found as children of the window; the visibility test leaves out closed ones that
  // may still await their deletion.
  std::vector<ui::UpdateDialog*> open_dialogs() const {
    std::vector<ui::UpdateDialog*> open;
    for (auto* dialog : services.window.findChildren<ui::UpdateDialog*>())
      if (dialog->isVisible()) open.push_back(dialog);
    return open;
  }
  Texts toast_messages() const {
    Texts messages;
    for (const ShownToast& toast : services.toasts) messages.push_back(toast.message);
    return messages;
  }

  GameSizeTracker sizes{home / "game_sizes.json"};
  GameUpdateChecker checker{{.paths = Paths::under(home.path()),
                             .get_game =
                                 [this](std::string_view id) {
                                   std::unique_lock lock(gate_mutex_);
                                   // The wait blocks whichever thread asks. A look-up made on the
                                   // test's own thread while the gate is held would never return,
                                   // because it is the test that opens the gate.
                                   gate_.wait(lock, [this] { return !held_; });
                                   return games_data()->find(id);
                                 },
                             .size_tracker = &sizes}};
  NotificationsController notifications{{.db = services.db(), .host = services, .badge = {}}};
  std::unique_ptr<GameUpdateController> controller;
  // Counters rather than flags, so that one refresh for a whole check can be told from one for
  // each update found.
  int badge_refreshes = 0;
  int library_refreshes = 0;

 private:
  std::mutex gate_mutex_;
  std::condition_variable gate_;
  bool held_ = false;
};

TEST_F(GameUpdatesTest, TheAutomaticCheckNotifiesEachUpdateAndRefreshesTheBadgeOnce) {
  set_current_user(std::nullopt);
  controller->auto_check_game_updates();
  EXPECT_FALSE(controller->check_running()) << "no check without a signed-in user";
  set_current_user(TokenRecord{.username = "kosmonauta", .token = "t", .user_id = 1});

  hold_lookups();  // the check, once started, stays running until released
  controller->schedule_auto_check();
  // The delay is tested at its edge: one unit short of it no check runs, and the last unit starts
  // one.
  dispatcher->advance(GameUpdateController::AUTO_UPDATE_DELAY.count() - 1);
  EXPECT_FALSE(controller->check_running());
  dispatcher->advance(1);
  EXPECT_TRUE(controller->check_running());
  release_lookups();
  finish_check();

  EXPECT_TRUE(console.contains("🔍 Sprawdzanie aktualizacji gier...")) << console.joined();
  EXPECT_TRUE(console.contains("🔄 Znaleziono 2 aktualizacji")) << console.joined();
  // All three games are installed at 1.0. The catalogue's 1.1 for g1 and 2.0 for g2 are newer,
  // while 1.0 for g3 is equal, so three games give two toasts.
  EXPECT_EQ(toast_messages(), (Texts{"Gra 1 - nowa wersja 1.1", "Gra 2 - nowa wersja 2.0"}));
  for (const ShownToast& toast : services.toasts) {
    EXPECT_EQ(toast.title, "🔄 Aktualizacja gry!");
    EXPECT_EQ(toast.type, "update");
  }
  EXPECT_EQ(badge_refreshes, 1);
  EXPECT_EQ(library_refreshes, 0) << "only a manual check shows the library afresh";

  // Stored, and read as soon as its pop-up showed.
  const auto rows =
      services.db()._execute("SELECT type, title, message, is_read, data FROM notifications "
                             "ORDER BY id").rows;
  // ASSERT rather than EXPECT, because the lines below index both rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text("type"), "game_update");
  EXPECT_EQ(rows[0].text("title"), "🔄 Aktualizacja: Gra 1");
  EXPECT_EQ(rows[0].text("message"), "Nowa wersja 1.1 jest dostępna!");
  EXPECT_EQ(rows[1].text("title"), "🔄 Aktualizacja: Gra 2");
  EXPECT_EQ(rows[0].text("is_read"), "1");
  // The row keeps the update itself as JSON, so the game's id and the reason can be read back from
  // the stored notification.
  const auto stored = nlohmann::ordered_json::parse(rows[0].text("data"));
  EXPECT_EQ(update_info::game_id(stored), "g1");
  EXPECT_EQ(stored["update_reason"], "Nowa wersja dostępna");

  // The pop-up's click opens that game's update dialog.
  services.toasts[1].on_click();
  const auto dialogs_open = open_dialogs();
  ASSERT_EQ(dialogs_open.size(), 1u);
  // The second toast belongs to g2, so the title also shows that its click kept its own game and
  // not the first one found.
  EXPECT_EQ(dialogs_open[0]->windowTitle(), "Aktualizacja: Gra 2");
  EXPECT_EQ(dialogs_open[0]->button_state(), ui::UpdateDialog::ButtonState::idle);
  dialogs_open[0]->later_button()->click();
  EXPECT_TRUE(open_dialogs().empty());
}

TEST_F(GameUpdatesTest, AManualCheckShowsItsProgressAndItsResultAndRefreshesTheLibrary) {
  // One manual check: what the catalogue holds before it, and the status texts, last colour and
  // number of toasts it must leave behind.
  struct Case {
    const char* name;
    bool catalogue_as_installed;
    Texts statuses;
    std::string last_color;
    std::size_t toasts;
  };
  // The percentages are cut off, not rounded: 2 of 3 is 66.67 and shows as 66. The first case
  // relies on the catalogue that SetUp() published, so it has to come before the one that replaces
  // it.
  const std::vector<Case> cases = {
      {"updates found", false,
       {"🔍 Sprawdzanie aktualizacji...", "🔍 Sprawdzanie: 1/3 (33%)", "🔍 Sprawdzanie: 2/3 (66%)",
        "🔍 Sprawdzanie: 3/3 (100%)", "🔄 Znaleziono 2 aktualizacji"},
       "warning", 2},
      {"all up to date", true,
       {"🔍 Sprawdzanie aktualizacji...", "🔍 Sprawdzanie: 1/3 (33%)", "🔍 Sprawdzanie: 2/3 (66%)",
        "🔍 Sprawdzanie: 3/3 (100%)", "✅ Wszystkie gry są aktualne"},
       "success", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Here g1 and g2 are offered at their installed 1.0 and g3 is not in the catalogue at all. The
    // progress still runs to 3/3, since it counts the installed games and not the catalogue's.
    if (c.catalogue_as_installed)
      publish_games_data(catalogue_of({game_record({{"id", "g1"}, {"version", "1.0"}}),
                                       game_record({{"id", "g2"}, {"version", "1.0"}})}));
    // Both cases run on the same fixture, so the records and counters of the first are cleared or
    // they would add to those of the second.
    services.statuses.clear();
    services.toasts.clear();
    badge_refreshes = library_refreshes = 0;

    controller->manual_check_updates();
    finish_check();
    EXPECT_EQ(services.statuses, c.statuses);
    EXPECT_EQ(services.status_color, c.last_color);
    EXPECT_EQ(services.toasts.size(), c.toasts);
    // The badge changes only when something was found, but a manual check refreshes the library
    // either way.
    EXPECT_EQ(badge_refreshes, c.toasts > 0 ? 1 : 0);
    EXPECT_EQ(library_refreshes, 1);
  }
}

// The check that runs answers a manual one asked for meanwhile: what it found is what the
// manual check would have found, told once.
TEST_F(GameUpdatesTest, AManualCheckDuringTheAutomaticOneReportsThatChecksResult) {
  // With the gate held, the automatic check is sure to be still running when the manual one is
  // asked for.
  hold_lookups();
  controller->auto_check_game_updates();
  controller->manual_check_updates();
  EXPECT_EQ(services.status, "🔍 Sprawdzanie aktualizacji już trwa...");
  release_lookups();
  finish_check();

  EXPECT_EQ(services.status, "🔄 Znaleziono 2 aktualizacji");
  EXPECT_EQ(services.status_color, "warning");
  EXPECT_EQ(toast_messages(), (Texts{"Gra 1 - nowa wersja 1.1", "Gra 2 - nowa wersja 2.0"}));
  EXPECT_EQ(badge_refreshes, 1);
  // An automatic check alone leaves the library as it is, so this one refresh comes from the
  // manual request. Two toasts and two stored rows, not four, show that no second check ran.
  EXPECT_EQ(library_refreshes, 1);
  EXPECT_EQ(services.db()._execute("SELECT id FROM notifications").rows.size(), 2u);
}

TEST_F(GameUpdatesTest, TheLibraryCardOffersTheUpdateAndItsDialogGivesTheButtonBack) {
  library.set_entries({{{"gameId", "g1"}, {"installed", true}, {"installPath", nullptr}},
                       {{"gameId", "g3"}, {"installed", true}, {"installPath", nullptr}}});
  // These hooks join the library view to the controller under test. They are set before the view
  // is built, since its cards choose their buttons by the answers.
  services.games.check_game_updates = [this](const std::string& game_id,
                                             const std::string& version) {
    return controller->check_game_updates(game_id, version);
  };
  services.games.show_update_dialog = [this](const std::string& game_id,
                                             const nlohmann::ordered_json& info,
                                             ui::GameCard* card) {
    controller->show_update_dialog(game_id, info, card);
  };
  library_view = std::make_unique<LibraryView>(*actions, services.games);
  show(*library_view);
  finish_refresh();
  const std::vector<ui::GameCard*> shown = cards(*library_view->lib_container());
  ASSERT_EQ(shown.size(), 2u);
  // For g1 the catalogue has 1.1 against the installed 1.0, so its card offers the update; g3 is
  // at 1.0 in both and can be played.
  EXPECT_EQ(shown[0]->action_button()->text(), "🔄 Aktualizuj");
  EXPECT_EQ(shown[1]->action_button()->text(), "▶ Graj");

  shown[0]->action_button()->click();
  // The button shows the hourglass while the dialog is open. The card is passed along with the
  // request, which lets the controller give the button its text back when the user puts the update
  // off.
  EXPECT_EQ(shown[0]->action_button()->text(), "⏳");
  const auto dialogs_open = open_dialogs();
  ASSERT_EQ(dialogs_open.size(), 1u);
  EXPECT_EQ(dialogs_open[0]->windowTitle(), "Aktualizacja: Gra 1");
  dialogs_open[0]->later_button()->click();
  EXPECT_EQ(shown[0]->action_button()->text(), "🔄 Aktualizuj");
}

TEST_F(GameUpdatesTest, AFinishedUpdateIsShownInTheStatusBarAndTheLibraryAfresh) {
  // Called directly, without an update having run: the success flag gives the tick and the colour,
  // and the message follows the tick unchanged.
  controller->on_game_update_complete(true, "Zaktualizowano Gra 1 do wersji 1.1");
  EXPECT_EQ(services.status, "✅ Zaktualizowano Gra 1 do wersji 1.1");
  EXPECT_EQ(services.status_color, "success");
  EXPECT_EQ(library_refreshes, 1);
}

TEST_F(GameUpdatesTest, TheExitAsksWhileAGameUpdateRunsAndGoesOnOnlyWhenTheUserAgrees) {
  EXPECT_TRUE(controller->may_exit());
  EXPECT_TRUE(dialogs.empty()) << "nothing runs: nothing to ask";

  // The registry of running updates is shared by the whole process, so the claim has to be
  // released at the end or later tests would still find g1 being updated.
  ASSERT_TRUE(RunningUpdates::instance().claim("g1", [] {}));
  for (const bool agreed : {false, true}) {
    SCOPED_TRACE(agreed);
    // The runner is replaced so that the user can also say no. It captures `agreed`, which lives
    // for one round, so the previous runner is put back before the round ends.
    const ui::DialogRunner previous =
        ui::set_dialog_runner([this, agreed](const ui::DialogRequest& request) {
          dialogs.push_back(request);
          return ui::DialogAnswer{agreed, {}};
        });
    dialogs.clear();
    EXPECT_EQ(controller->may_exit(), agreed);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, ui::DialogKind::question);
    // The claim gave only the id g1, so the question has to look up the name that the user knows.
    EXPECT_TRUE(dialogs[0].text.startsWith("Trwa aktualizacja: Gra 1.")) << dialogs[0].text.toStdString();
    ui::set_dialog_runner(previous);
  }
  RunningUpdates::instance().release("g1");
}

}  // namespace
}  // namespace zorvex::testing
