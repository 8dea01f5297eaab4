/*
 * Takes the game actions through playing a game, the card menu, the statistics window and the
 * strip of recent games, with the clock, the Discord socket and the library client all local
 * fakes. Playing opens a session in the tracker and sends an activity to the presence; a later
 * running check on the dispatcher finds the game gone, ends the session and stores its minutes.
 * Uninstalling and removing work on a worker and report back by posted functions, so those tests
 * wait with run_until. The actions hold plain pointers to the tracker and the presence, which must
 * therefore outlive them.
 */
#include "client/playtime_tracker.h"
#include "client/shared_state.h"
#include "media/discord_rich_presence.h"
#include "media/fake_discord_server.h"
#include "support/manual_clock.h"
#include "ui/games/hamburger_menu.h"
#include "ui/games/recent_games_widget.h"
#include "ui/games/stats_window.h"
#include "ui/kit/themed_button.h"
#include "views_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include <filesystem>

namespace zorvex::testing {
namespace {

using ::testing::ElementsAre;

// The game actions with a playtime tracker on a manual clock and a Discord presence talking to
// a fake Discord socket.
class PlayedGamesTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    publish_games_data(catalogue_of({game_record({{"id", "w"}, {"name", "The Witcher"}})}));
    std::filesystem::create_directories(home / "Games" / "w");
    folder = (home / "Games" / "w").string();
    services.db().save_installed_game("w", folder, "1.0");
    library.set_local_path("w", folder);
    library.set_entries({{{"gameId", "w"}, {"installed", true}, {"installPath", folder}}});
    // Separate from the base's `actions`, because the tracker and the presence are given through
    // the options. is_installing reads `downloading` at each call, so a test can change the answer
    // after the actions are made.
    played_actions = std::make_unique<GameActions>(
        services, services.games,
        GameActions::Options{.refresh_store = {},
                             .refresh_current_view = [this] { ++view_refreshes; },
                             .open_download_dialog = {},
                             .games_folder = home / "Games",
                             .is_installing = [this](const std::string&) { return downloading; },
                             .open_folder = {},
                             .playtime = &tracker,
                             .presence = &presence,
                             .show_installed_games = [this] { ++installed_shown; }});
    // Lets the presence settle, so that a test starts with nothing still on its way to the fake
    // server.
    presence.wait_until_idle();
  }
  void TearDown() override {
    // Dropped here and not with the other members, which go only after TearDown: no actions are
    // left when the base takes its part down.
    played_actions.reset();
    ViewsTest::TearDown();
  }

  // The socket folder is the test's own, where the fake server listens, so a Discord running on
  // the machine is not reached. The fixed time keeps the activities the same on every run.
  media::DiscordRichPresence::Options presence_options() {
    media::DiscordRichPresence::Options options;
    options.client_id = "1234567890123456789";
    options.ipc.socket_folders = {discord_dir.path()};
    options.now_seconds = [] { return std::int64_t{1'700'000'000}; };
    return options;
  }
  // The details of every activity received since the start, not just the newest, so the list
  // grows: one text after a play, two after the exit. Only `details` has a fallback; each command
  // is expected to carry args with an activity object.
  std::vector<std::string> shown_states() {
    presence.wait_until_idle();
    std::vector<std::string> states;
    for (const auto& command : discord.commands())
      states.push_back(command["args"]["activity"].value("details", ""));
    return states;
  }

  std::string folder;
  // The order of these members matters. The tracker takes the clock's address, and the fake server
  // and presence_options() both read discord_dir, so each is built before its users and destroyed
  // after them.
  ManualClock clock;
  // Without a loop of its own the tracker leaves time to the test, which moves it with
  // clock.advance.
  PlaytimeTracker tracker{services.db(), {.clock = &clock, .start_loop = false}};
  TempDir discord_dir;
  FakeDiscordServer discord{discord_dir.path()};
  media::DiscordRichPresence presence{presence_options()};
  bool downloading = false;
  int installed_shown = 0;
  std::unique_ptr<GameActions> played_actions;
};

TEST_F(PlayedGamesTest, APlayedGameIsTimedAndShownOnDiscordUntilItExits) {
  played_actions->play_game("w", folder);
  EXPECT_EQ(tracker.active_count(), 1u);
  EXPECT_THAT(shown_states(), ElementsAre("Gra w The Witcher"));

  // 130 seconds are stored as 2 minutes; the 10 left over are dropped. The clock has to move
  // before the running check below, which ends the session at the clock's time.
  clock.advance(std::chrono::minutes(2) + std::chrono::seconds(10));
  // The fake now reports no running game. The actions notice at their next check, which is due on
  // the dispatcher's time, separate from `clock`.
  library.running.clear();
  dispatcher->advance(GameActions::RUNNING_CHECK_INTERVAL.count());
  EXPECT_EQ(services.status, "Gra zamknięta");
  EXPECT_EQ(tracker.active_count(), 0u);
  EXPECT_EQ(services.db().get_playtime("w"), 2);
  EXPECT_THAT(shown_states(), ElementsAre("Gra w The Witcher", "Przegląda swoje gry"));
}

TEST_F(PlayedGamesTest, TheCardMenuUninstallsOnAWorkerAndTellsTheServer) {
  const GamePtr game = games_data()->find("w");
  played_actions->show_hamburger_menu(game, true, folder);
  ui::HamburgerMenu* menu = ui::HamburgerMenu::instance();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->game()->id(), "w");

  // Not while it downloads (or runs, or updates).
  downloading = true;
  menu->run_option("uninstall");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Uwaga");
  EXPECT_TRUE(std::filesystem::exists(folder));

  // The refusal left the menu open, so the same pointer serves for the second try.
  downloading = false;
  menu->run_option("uninstall");
  // The menu goes away when the work is over, so its absence is what to wait for before looking at
  // the disk, the database and the reports.
  ASSERT_TRUE(run_until([&] { return ui::HamburgerMenu::instance() == nullptr; }));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(services.db().get_installed_game("w"));
  EXPECT_EQ(library.install_reports, (std::vector<std::pair<std::string, bool>>{{"w", false}}));
  EXPECT_EQ(dialogs.back().text, "✅ 'The Witcher' odinstalowana!");
  EXPECT_EQ(view_refreshes, 1);

  // The first menu closed with the uninstall, so the removal needs a new one, opened in the state
  // the game is now in: not installed and without a path.
  played_actions->show_hamburger_menu(game, false, "");
  ui::HamburgerMenu::instance()->run_option("remove_lib");
  ASSERT_TRUE(run_until([&] { return ui::HamburgerMenu::instance() == nullptr; }));
  EXPECT_THAT(library.removed, ElementsAre("w"));
  EXPECT_EQ(dialogs.back().text, "✅ 'The Witcher' usunięta z biblioteki");
}

TEST_F(PlayedGamesTest, StatisticsNeedASignedInUserAndTellAnUnreadableLibrary) {
  set_current_user(std::nullopt);
  played_actions->show_stats_window();
  ASSERT_EQ(services.toasts.size(), 1u);
  EXPECT_EQ(services.toasts[0].message, "Zaloguj się, aby zobaczyć statystyki");
  EXPECT_EQ(services.toasts[0].type, "warning");
  EXPECT_EQ(services.toasts[0].title, "⚠️ Uwaga");
  EXPECT_EQ(services.window.findChild<ui::StatsWindow*>(), nullptr);

  set_current_user(TokenRecord{.username = "kosmonauta", .token = "t", .user_id = 1});
  services.db().add_playtime("w", 2);
  played_actions->show_stats_window();
  auto* window = services.window.findChild<ui::StatsWindow*>();
  ASSERT_NE(window, nullptr);
  // The labels are looked up again at each turn, since the window fills in its texts later. A
  // hidden label does not count, even with the right text.
  const auto shows = [&](const QString& text) {
    return run_until([&] {
      for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == text && !label->isHidden()) return true;
      return false;
    });
  };
  EXPECT_TRUE(shows("0h 2m"));

  // Made unreadable while the window is open: the refresh has to put the error where the numbers
  // were.
  library.unreadable = true;
  window->refresh();
  EXPECT_TRUE(shows("Błąd ładowania statystyk"));
  window->close();
}

TEST_F(PlayedGamesTest, TheStoreShowsRecentGamesAboveItsFilterBar) {
  services.db().set_last_played("w", "2024-03-05T14:07:09");
  services.db().add_playtime("w", 2);
  // Has to be set before the store is shown, because the strip is made while the store builds its
  // content. Made by played_actions, its link leads to the callback that counts in
  // installed_shown.
  services.games.make_recent_games = [this](QWidget* parent) {
    return played_actions->make_recent_games(parent);
  };
  show(*store);
  auto* strip = services.content()->findChild<ui::RecentGamesWidget*>();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(services.content()->column()->indexOf(strip), 0);
  // The strip is there at once, but its items come later, hence the wait.
  ASSERT_TRUE(run_until([&] { return strip->items().size() == 1; }));
  EXPECT_EQ(strip->items()[0].playtime, 2);
  for (ui::ThemedButton* button : strip->findChildren<ui::ThemedButton*>())
    if (button->text() == "Zobacz wszystkie →") button->click();
  EXPECT_EQ(installed_shown, 1);
}

}  // namespace
}  // namespace zorvex::testing
