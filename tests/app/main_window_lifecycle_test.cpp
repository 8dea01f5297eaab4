/*
 * Follows the main window from its start, with and without a stored sign-in, through logout and a
 * failed catalogue load to the guarded exit. Order is checked through `steps`, which the
 * launcher's observer and the fake account's load_token() both write to, and timing through the
 * manual dispatcher. The catalogue is loaded on a worker, so the main layout appears once the
 * worker's post has been run. The end of the program is just counted in `ended`, so a test can
 * look at what it left behind.
 */
#include "launcher_fixture.h"

#include "app/exit/exit_countdown_dialog.h"
#include "updates/running_updates.h"
#include "app/layout/header_bar.h"
#include "app/layout/main_layout.h"
#include "app/layout/sidebar.h"
#include "client/shared_state.h"
#include "core/version.h"
#include "storage/database.h"
#include "ui/chrome/star_background.h"
#include "ui/kit/themed_label.h"

#include <QLabel>
#include <QTest>

#include <fstream>
#include <stdexcept>

namespace zorvex::testing {
namespace {

using Steps = std::vector<std::string>;

TEST_F(LauncherTest, ASignedInStartBuildsInOrderShowsAfter100MsAndTheStoreOnceLoaded) {
  account.stored_user = user();
  account.notice = true;
  // The test starts the event loop itself, to show that the wait before the window's show is
  // counted from there.
  start_event_loop = false;
  auto launcher = make_launcher();

  // The whole list is compared, so a step that is added, dropped or moved fails here. "load_token"
  // comes from the fake account and stands right after the gate that calls it.
  EXPECT_EQ(steps, (Steps{"sign_in_gate", "load_token", "background", "managers", "db",
                          "game_manager", "group_chat_manager", "discord_rpc", "toast_manager",
                          "update_checker_and_executor", "sound_manager", "radio_manager",
                          "playtime_tracker",
                          "search_debouncer", "shortcuts", "window_icon"}));
  EXPECT_EQ(launcher->windowTitle(), "ZORVEX LAUNCHER v" + QString::fromUtf8(VERSION.data(), VERSION.size()));
  EXPECT_EQ(launcher->minimumSize(), QSize(1200, 700));
  EXPECT_TRUE(console.contains("✅ Autoryzacja potwierdzona"));
  EXPECT_EQ(sign_in_windows_opened, 0);
  EXPECT_FALSE(launcher->isVisible());
  ASSERT_NE(launcher->background(), nullptr);
  EXPECT_EQ(launcher->background()->geometry(), launcher->rect());
  EXPECT_EQ(launcher->main_layout(), nullptr);  // the loader posts it, after construction

  // The wait counts from the event loop's start, however long after the gate that comes.
  wait_for_posts(1);
  // A full wait passes before the event loop starts and shows nothing. After the start 99 ms still
  // show nothing, and the last millisecond, further down, brings the window. Advancing also runs
  // the loader's post, which is why the main layout exists before the window is visible.
  dispatcher->advance(SessionFlow::SHOW_AFTER_SIGN_IN_MS);
  EXPECT_FALSE(launcher->isVisible());
  launcher->event_loop_starts();
  dispatcher->advance(SessionFlow::SHOW_AFTER_SIGN_IN_MS - 1);
  EXPECT_FALSE(launcher->isVisible());
  ASSERT_NE(launcher->main_layout(), nullptr);
  // A QPointer turns null when its object is deleted, so it can be asked after settle() whether
  // the start's background is gone.
  QPointer<ui::StarBackground> background = launcher->background();
  settle();
  EXPECT_TRUE(background.isNull());
  EXPECT_EQ(launcher->current_view(), "store");
  EXPECT_EQ(launcher->main_layout()->header()->title()->text(), "🏪 Sklep");

  dispatcher->advance(1);
  EXPECT_TRUE(launcher->isVisible());
  EXPECT_EQ(catalogue_loads, 1);
}

TEST_F(LauncherTest, WithoutAStoredSignInOnlyTheSignInWindowShowsAndOfflineUseHasNoUserCard) {
  auto launcher = make_launcher();
  ASSERT_EQ(sign_in_windows_opened, 1);
  EXPECT_EQ(sign_in_window->parentWidget(), launcher.get());
  EXPECT_TRUE(sign_in_window->isVisible());
  EXPECT_FALSE(launcher->isVisible());
  EXPECT_FALSE(console.contains("✅ Autoryzacja potwierdzona"));
  // The catalogue is not loaded before the user has signed in or chosen to go on offline.
  EXPECT_EQ(catalogue_loads, 0);
  launcher->nav("library");  // Ctrl+L before there is an interface
  // Without an interface the request is dropped and the view stays at its first value.
  EXPECT_EQ(launcher->current_view(), "store");

  // The fake window is a plain QWidget, so closing it calls neither callback. No user is set
  // before sign_in_success(), which makes this the offline case.
  sign_in_window->close();
  sign_in_success();  // "Kontynuuj offline"
  // Visible at once, unlike after a stored sign-in, where the show waits.
  EXPECT_TRUE(launcher->isVisible());
  wait_for_posts();
  dispatcher->run_due();
  ASSERT_NE(launcher->main_layout(), nullptr);
  EXPECT_EQ(launcher->main_layout()->sidebar()->user_card(), nullptr);
  EXPECT_EQ(ended, 0);
}

TEST_F(LauncherTest, ClosingTheSignInWindowEndsTheProgramWithoutTheShutdown) {
  auto launcher = signed_in_launcher();
  launcher->logout();
  EXPECT_EQ(account.cleared, 1);
  EXPECT_FALSE(current_user().has_value());
  EXPECT_FALSE(launcher->isVisible());
  // The start used the stored sign-in, so this one window was opened by the logout, which also
  // supplied the sign_in_close() called below.
  ASSERT_EQ(sign_in_windows_opened, 1);

  // Ends the program directly: the missing console line shows that the shutdown did not run.
  sign_in_close();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(console.contains("🔄 Zamykanie Zorvex Launcher..."));
}

TEST_F(LauncherTest, SocialPollingRunsWithTheServicesAndStopsAtLogoutAndShutdown) {
  ChatFileLock file_lock;
  SocialManager polling(file_lock, {.api_url = server.origin(),
                                    .username = current_username,
                                    .cache_dir = home / "cache"});
  // Set before the launcher is made, which reads it then. The manager is declared before the
  // launcher and so outlives it.
  social = &polling;
  auto launcher = signed_in_launcher();
  EXPECT_NE(launcher->group_manager(), nullptr);
  EXPECT_TRUE(polling.is_running());

  launcher->logout();
  EXPECT_FALSE(polling.is_running());
  sign_in_success();  // signed in again: the services start again
  // Other workers of the first interface (its status probe) may post first: wait for the
  // services, not for a number of posts.
  EXPECT_TRUE(dispatcher->run_until([&] { return polling.is_running(); }));

  launcher->_shutdown();
  EXPECT_FALSE(polling.is_running());
}

TEST_F(LauncherTest, ACatalogueThatCannotBeLoadedShowsTheErrorDialogAndNoInterface) {
  // Thrown on the loader's worker; the failure reaches the window as a post, so the dialog appears
  // when the test runs it.
  catalogue_failure = [] { throw std::runtime_error("dysk pełny"); };
  account.stored_user = user();
  auto launcher = make_launcher();
  wait_for_posts();
  dispatcher->run_due();

  EXPECT_TRUE(console.contains("❌ Błąd ładowania gier: dysk pełny"));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, ui::DialogKind::error);
  EXPECT_EQ(dialogs[0].title, "Błąd ładowania gier");
  EXPECT_EQ(dialogs[0].text,
            "Nie udało się załadować gier:\ndysk pełny\n\nLauncher będzie działał w trybie offline.");
  EXPECT_EQ(launcher->main_layout(), nullptr);
  // The background of the start stays, since no main layout came to replace it.
  EXPECT_NE(launcher->background(), nullptr);
}

class GuardedExitTest : public LauncherTest {
 protected:
  // Null while no countdown is open, which the tests use to tell whether an exit request went
  // through.
  ExitCountdownDialog* countdown(ZorvexLauncher& launcher) {
    return launcher.exit_controller().countdown();
  }
  static QString number_color(const ExitCountdownDialog& dialog) {
    return dialog.number()->styleSheet();
  }
};

TEST_F(GuardedExitTest, TheCloseButtonCountsDownTenSecondsThenShutsDown) {
  auto launcher = signed_in_launcher();
  // The temporary stream closes at the end of the statement, so the file is complete on disk for
  // the shutdown to remove.
  std::ofstream(home / "update-delayed.rem") << "True";
  // Drops the steps of the start, so that the list checked below holds those of the shutdown
  // alone.
  steps.clear();

  // The close is refused and turned into a countdown, so the window stays visible.
  EXPECT_FALSE(launcher->close());
  EXPECT_TRUE(launcher->isVisible());
  EXPECT_TRUE(console.contains("🔴 Kliknięto X - wywołuję confirm_exit()"));
  ExitCountdownDialog* dialog = countdown(*launcher);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "⏳ Zamykanie Launchera");
  EXPECT_EQ(dialog->size(), QSize(450, 320));
  EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  launcher->confirm_exit();  // Ctrl+Q while it counts: the same countdown
  EXPECT_EQ(countdown(*launcher), dialog);

  struct Tick {
    int seconds;
    const char* color;
  };
  for (const Tick& tick : {Tick{10, "#00d4ff"}, Tick{6, "#00d4ff"}, Tick{5, "#ffaa00"},
                           Tick{4, "#ffaa00"}, Tick{3, "#ff4444"}, Tick{1, "#ff4444"}}) {
    // Advances by the difference to the wanted number: from 10 to 10 is no step, from 10 to 6
    // four, from 3 to 1 two. The numbers lie around the colour changes: 6 is still blue, 5 and 4
    // are orange, and 3 and 1 are red.
    dispatcher->advance((dialog->seconds_left() - tick.seconds) * ExitCountdownDialog::STEP_MS);
    SCOPED_TRACE(tick.seconds);
    EXPECT_EQ(dialog->number()->text(), QString::number(tick.seconds));
    EXPECT_TRUE(number_color(*dialog).contains(tick.color));
  }
  EXPECT_EQ(ended, 0);
  // The step from 1 to 0 runs the shutdown.
  dispatcher->advance(1000);

  EXPECT_EQ(ended, 1);
  // The services are stopped before the last logout is stored and the marker removed, and "end"
  // comes last.
  EXPECT_EQ(steps, (Steps{"announce", "discord", "notification_poller", "social_manager",
                          "playtime_tracker", "radio", "last_logout", "delayed_update_marker",
                          "end"}));
  EXPECT_TRUE(console.contains("✅ Usunięto update-delayed.rem"));
  EXPECT_FALSE(std::filesystem::exists(home / "update-delayed.rem"));
  EXPECT_FALSE(Database(home / "launcher.db").get_setting("last_logout").empty());
}

TEST_F(GuardedExitTest, EscapeCancelsAndTheNextRequestStartsAFreshCountdown) {
  auto launcher = signed_in_launcher();
  launcher->confirm_exit();
  QPointer<ExitCountdownDialog> first = countdown(*launcher);
  ASSERT_NE(first, nullptr);
  dispatcher->advance(3000);
  EXPECT_EQ(first->number()->text(), "7");

  QTest::keyClick(first, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(first.isNull());
  // Seven seconds were left, so a countdown that had survived Escape would have ended the program
  // within these twenty.
  dispatcher->advance(20000);
  EXPECT_EQ(ended, 0);

  launcher->confirm_exit();
  ASSERT_NE(countdown(*launcher), nullptr);
  EXPECT_EQ(countdown(*launcher)->number()->text(), "10");
}

TEST_F(GuardedExitTest, WhileAGameUpdateRunsTheExitAsksBeforeCountingDown) {
  auto launcher = signed_in_launcher();
  ASSERT_TRUE(RunningUpdates::instance().claim("g1", [] {}));
  bool agree = false;
  // The runner captures `agree` by reference, so the same runner says no to the first question and
  // yes to the second. It refers to locals of this test and is therefore replaced again at the
  // end.
  const ui::DialogRunner previous = ui::set_dialog_runner([&](const ui::DialogRequest& request) {
    dialogs.push_back(request);
    return ui::DialogAnswer{agree, {}};
  });
  launcher->confirm_exit();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, ui::DialogKind::question);
  EXPECT_EQ(countdown(*launcher), nullptr) << "the user kept the update running";

  agree = true;
  launcher->confirm_exit();
  EXPECT_EQ(dialogs.size(), 2u);
  ASSERT_NE(countdown(*launcher), nullptr);
  launcher->confirm_exit();  // Ctrl+Q while it counts: raised, not asked again
  EXPECT_EQ(dialogs.size(), 2u);
  ui::set_dialog_runner(previous);
  RunningUpdates::instance().release("g1");
}

TEST_F(GuardedExitTest, WithoutAUserTheShutdownStoresNoLastLogout) {
  // No stored user is set, so nobody is signed in when the shutdown is called directly, without a
  // countdown. The program still ends, but there is no logout to store.
  auto launcher = make_launcher();
  launcher->_shutdown();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(Database(home / "launcher.db").get_setting("last_logout").empty());
}

}  // namespace
}  // namespace zorvex::testing
