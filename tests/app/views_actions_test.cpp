/*
 * Checks what GameActions does for the player: starting a game, watching it until it exits,
 * installing it and opening its details. Each action is run against the fake library and services
 * of ViewsTest, and its effect is read from the recorded toasts, status text, dialogs and
 * launches. Time passes only when a test advances the dispatcher, and work done away from the UI
 * thread is awaited with run_until().
 */
#include "client/shared_state.h"
#include "ui/games/store_game_detail_window.h"
#include "views_fixture.h"

#include <filesystem>

namespace zorvex::testing {
namespace {

class GameActionsTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // Comes after the base SetUp(), which publishes numbered games of its own; this catalogue
    // replaces them.
    publish_games_data(catalogue_of({game_record({{"id", "w"}, {"name", "The Witcher"}}),
                                     game_record({{"id", "nameless"}, {"name", ""}})}));
    // The fixture's actions use home / "Games" as their games folder, so this path counts as lying
    // inside it.
    std::filesystem::create_directories(home / "Games" / "w");
    folder = (home / "Games" / "w").string();
  }

  QList<ui::StoreGameDetailWindow*> pages() const {
    // Detail windows are children of the main window, so a closed one is still listed until
    // settle() has let it be deleted.
    return services.window.findChildren<ui::StoreGameDetailWindow*>();
  }

  std::string folder;
};

TEST_F(GameActionsTest, PlayGameStartsOnlyAnInstalledGameThatIsNotRunning) {
  struct Case {
    std::string name;
    std::string install_path;
    std::string local_path;  // what the local database knows
    bool running = false;
    std::pair<bool, std::string> launch_answer;
    ShownToast toast;
    // Whether launch_game is called at all, not whether it succeeds: the refused case is true
    // although the library answers false.
    bool launched;
  };
  const std::string gone = (home / "Games" / "gone").string();
  std::filesystem::create_directories(home / "elsewhere");
  const std::string elsewhere = (home / "elsewhere").string();
  const std::pair<bool, std::string> ok{true, "Uruchomiono"};
  const ShownToast reinstall{"Zainstaluj grę ponownie", "error", "❌ Błąd"};
  // The folder "elsewhere" exists on disk and is still turned down, because the server named a
  // path outside Games; a path that exists is not enough. "the local path" shows the other source:
  // the server gives none and the one stored locally is launched.
  const std::vector<Case> cases = {
      {"already running", folder, "", true, ok, {"Gra już działa!", "info", "ℹ️ Informacja"}, false},
      {"no path anywhere", "", "", false, ok, reinstall, false},
      {"folder deleted", gone, "", false, ok, reinstall, false},
      {"named by the server outside Games", elsewhere, "", false, ok, reinstall, false},
      {"the local path", "", folder, false, ok, {"Uruchomiono The Witcher", "game", "🎮 Gra"}, true},
      {"refused", folder, "", false, {false, "Nie znaleziono pliku .exe"},
       {"Nie znaleziono pliku .exe", "error", "❌ Błąd"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by all rows, and a successful launch leaves "w" in `running`, so
    // without this the row after it would count as already running.
    library.running.clear();
    library.launches.clear();
    services.toasts.clear();
    if (c.running) library.running.insert("w");
    // Overwrites the path of the row before, so "the local path" does not carry over into
    // "refused".
    library.set_local_path("w", c.local_path);
    library.launch_answer = c.launch_answer;

    actions->play_game("w", c.install_path);

    ASSERT_EQ(services.toasts.size(), 1u);
    EXPECT_EQ(services.toasts[0].message, c.toast.message);
    EXPECT_EQ(services.toasts[0].type, c.toast.type);
    EXPECT_EQ(services.toasts[0].title, c.toast.title);
    // Asserted rather than expected, since the next line indexes the first launch.
    ASSERT_EQ(library.launches.size(), c.launched ? 1u : 0u);
    if (c.launched) EXPECT_EQ(library.launches[0].install_path, folder);
  }
}

TEST_F(GameActionsTest, ALaunchedGameIsWatchedUntilItHasExited) {
  // The fake library marks "w" as running when the launch succeeds, so the watch begins with a
  // live game.
  actions->play_game("w", folder);
  EXPECT_EQ(services.status, "▶ Uruchomiono");
  EXPECT_EQ(services.status_color, "accent");

  dispatcher->advance(GameActions::RUNNING_CHECK_INTERVAL.count());  // still running
  EXPECT_EQ(services.status, "▶ Uruchomiono");
  library.running.clear();  // the player closes the game
  // With an interval of N, the check at N found the game running. The clock now stands at 2N - 1,
  // where nothing is checked yet; the advance by 1 reaches the check at 2N, which sees that the
  // game is gone.
  dispatcher->advance(GameActions::RUNNING_CHECK_INTERVAL.count() - 1);
  EXPECT_EQ(services.status, "▶ Uruchomiono");
  dispatcher->advance(1);
  EXPECT_EQ(services.status, "Gra zamknięta");
  EXPECT_EQ(services.status_color, "text_secondary");
  EXPECT_EQ(dispatcher->pending(), 0u);  // the watch has ended
}

TEST_F(GameActionsTest, AGameTheCatalogueCannotNameIsLaunchedAsGre) {
  std::filesystem::create_directories(home / "Games" / "x");
  // "nameless" is in the catalogue but has no name, and "unknown" is not in it; both end in the
  // same wording.
  for (const std::string id : {"nameless", "unknown"}) {
    services.toasts.clear();
    actions->play_game(id, (home / "Games" / "x").string());
    ASSERT_EQ(services.toasts.size(), 1u);
    EXPECT_EQ(services.toasts[0].message, "Uruchomiono grę") << id;
  }
}

TEST_F(GameActionsTest, InstallGameReportsTheDownloadsEndAndRefreshesTheView) {
  const GamePtr game = games_data()->find("w");
  struct Case {
    std::string name;
    std::pair<bool, std::string> download;
    QString toast;
    QString toast_title;
    QString status;
    std::string status_color;
  };
  const std::vector<Case> cases = {
      {"installed", {true, ""}, "Gra zainstalowana!", "✅ Sukces", "✅ Zainstalowano",
       "success"},
      {"failed", {false, "Błąd weryfikacji pliku"}, "Błąd: Błąd weryfikacji pliku",
       "❌ Błąd", "❌ Błąd: Błąd weryfikacji pliku", "danger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.toasts.clear();
    view_refreshes = 0;
    std::vector<std::string> opened;
    // Built anew for each row, because the fixture's own actions have no download dialog set.
    GameActions with_downloads(
        services, services.games,
        {.refresh_store = {},
         .refresh_current_view = [this] { ++view_refreshes; },
         .open_download_dialog =
             [&](QWidget* parent, const GamePtr& record, GameActions::DownloadFinished done,
                 std::function<void()>) {
               EXPECT_EQ(parent, &services.window);
               opened.push_back(record->id());
               // Completes the download inside the call that opened the dialog, so the results can
               // be checked as soon as install_game() returns.
               done(c.download.first, c.download.second);
             },
         .games_folder = {}});
    with_downloads.install_game(game);
    EXPECT_EQ(opened, std::vector<std::string>{"w"});
    ASSERT_EQ(services.toasts.size(), 1u);
    EXPECT_EQ(services.toasts[0].message, c.toast);
    EXPECT_EQ(services.toasts[0].title, c.toast_title);
    EXPECT_EQ(services.status, c.status);
    EXPECT_EQ(services.status_color, c.status_color);
    EXPECT_EQ(view_refreshes, 1);
  }

  // A cancelled download sends no completion; the view is rebuilt so the card leaves "⏳".
  services.toasts.clear();
  view_refreshes = 0;
  GameActions cancelling(services, services.games,
                         {.refresh_store = {},
                          .refresh_current_view = [this] { ++view_refreshes; },
                          .open_download_dialog =
                              [](QWidget*, const GamePtr&, GameActions::DownloadFinished,
                                 std::function<void()> cancelled) { cancelled(); },
                          .games_folder = {}});
  cancelling.install_game(game);
  EXPECT_TRUE(services.toasts.empty());
  EXPECT_EQ(view_refreshes, 1);

  set_current_user(std::nullopt);
  services.toasts.clear();
  // The fixture's actions were given an empty open_download_dialog, so the check for a user has to
  // come before the dialog is asked for. The count of one also shows that the installs above
  // opened no dialog.
  actions->install_game(game);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Błąd");
  EXPECT_EQ(dialogs[0].text, "Zaloguj się");
  EXPECT_TRUE(services.toasts.empty());
}

TEST_F(GameActionsTest, DetailsByIdOpenAKnownGameAtOnceAndFetchAnUnknownOne) {
  actions->show_store_game_details_by_id("w");
  ASSERT_EQ(pages().size(), 1u);
  EXPECT_EQ(pages()[0]->game()->name(), "The Witcher");
  // A game that is already published is shown without asking the server.
  EXPECT_EQ(services.forced_fetches, 0);
  pages()[0]->close();
  settle();

  // `fetched` is still unset, so the forced fetch answers with the old catalogue, in which "new"
  // does not exist.
  actions->show_store_game_details_by_id("new");  // not there even after the fetch
  EXPECT_TRUE(run_until([&] { return services.forced_fetches == 1; }));
  // Gives a window the chance to appear before the test claims that there is none.
  settle();
  EXPECT_TRUE(pages().empty());

  // From here on a forced fetch publishes this catalogue first, so the same id is found; that is
  // the second fetch counted below.
  services.fetched = catalogue_of({game_record({{"id", "new"}, {"name", "Nowość"}})});
  actions->show_store_game_details_by_id("new");
  EXPECT_TRUE(run_until([&] { return !pages().empty(); }));
  EXPECT_EQ(pages()[0]->game()->name(), "Nowość");
  EXPECT_EQ(services.forced_fetches, 2);
  pages()[0]->close();
  settle();
}

}  // namespace
}  // namespace zorvex::testing
