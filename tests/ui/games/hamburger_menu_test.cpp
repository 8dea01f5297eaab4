/*
 * Drives HamburgerMenu through run_option, with the dialogs, the server and the opening of folders
 * replaced by recorders in the fixture. Questions and results land in dialogs, and service calls
 * in removed, reported and opened, so a test compares what the user would read with what was
 * called. An uninstall or a removal that goes ahead finishes through the dispatcher and is
 * followed by answered(); the favourite, folder and details options are checked right after
 * run_option.
 */
#include "ui/games/hamburger_menu.h"

#include "storage/database.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "test_games.h"
#include "ui/games/game_details_window.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/themed_button.h"
#include "../run_posts.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

namespace zorvex::ui {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class HamburgerMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_dispatcher(dispatcher);
    // Answers a dialog at once: with the next queued answer if there is one, otherwise with yes. A
    // test therefore queues something only where it wants a no.
    set_dialog_runner([this](const DialogRequest& request) {
      dialogs.push_back(request.title + ": " + request.text);
      DialogAnswer answer{true, {}};
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      return answer;
    });
    fs::create_directories(games / "g1");
    std::ofstream(games / "g1" / "game.exe") << "x";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "x";
    parent.setGeometry(100, 50, 1200, 800);
    parent.show();
  }
  void TearDown() override {
    // An open menu still uses the fixture's services and database. It is destroyed first, and one
    // pass of the event loop runs what is already posted, before the dialog runner and the
    // dispatcher are taken away.
    if (HamburgerMenu* open = HamburgerMenu::instance()) open->destroy();
    QTest::qWait(0);
    // The runner captures this fixture, so it must not stay installed once the fixture is gone.
    set_dialog_runner({});
    set_dispatcher(nullptr);
  }

  // The callbacks read remove_answer, busy and open_error at the moment they are called, so a test
  // may change these while a menu is already open.
  GameMenuServices services() {
    return {.games_dir = games,
            .remove_from_library =
                [this](const std::string& id) {
                  removed.push_back(id);
                  return remove_answer;
                },
            .report_uninstalled = [this](const std::string& id) { reported.push_back(id); },
            .is_busy = [this](const std::string&) { return busy; },
            .open_folder =
                [this](const fs::path& folder) {
                  opened.push_back(folder);
                  return open_error;
                }};
  }
  // The path given here is the one the card names; the one in the database is recorded separately,
  // and a test may let them differ. Callers do not delete the returned menu: the next one opened
  // takes its place, and TearDown destroys the last.
  HamburgerMenu* open(std::string_view record, bool installed, const fs::path& path,
                      QPoint pointer = {200, 200}) {
    return new HamburgerMenu(&parent, game_from(record), installed, path.string(), db, services(),
                             [this] { ++refreshes; }, pointer);
  }
  static QStringList option_texts(const HamburgerMenu& menu) {
    QStringList texts;
    // The buttons come in the order of the child objects, so comparing the list checks the order
    // of the options as well as their texts.
    for (const ThemedButton* button : menu.findChildren<ThemedButton*>()) texts << button->text();
    return texts;
  }
  // Runs the worker's answer once it has been posted.
  bool answered() {
    // Both conditions are needed: the confirmation question alone already fills dialogs while the
    // menu is still open, so a closed menu is the sign that the action has ended.
    return testing::run_posts_until(*dispatcher, [&] { return HamburgerMenu::instance() == nullptr && !dialogs.empty(); });
  }

  std::shared_ptr<testing::ManualDispatcher> dispatcher =
      std::make_shared<testing::ManualDispatcher>();
  testing::TempDir dir;
  fs::path games = dir / "Games";
  fs::path outside = dir / "Documents";
  Database db{dir / "launcher.db"};
  // Declared after db and so destroyed before it: windows still parented here go while the
  // database exists.
  QWidget parent;
  QStringList dialogs;
  std::deque<DialogAnswer> answers;
  std::vector<std::string> removed, reported;
  std::vector<fs::path> opened;
  bool remove_answer = true;
  bool busy = false;
  std::string open_error;
  int refreshes = 0;
};

TEST_F(HamburgerMenuTest, OptionsFollowTheGameState) {
  // SetUp creates the folder of g1, so this menu offers all the options, the folder included.
  HamburgerMenu* menu = open(R"({"id": "g1", "name": "Wiedźmin"})", true, games / "g1");
  EXPECT_THAT(option_texts(*menu),
              ElementsAre("📋 Szczegóły", "⭐ Dodaj do ulubionych", "🏷️ Zarządzaj tagami",
                          "📁 Otwórz folder", "🗑️ Odinstaluj", "🚫 Usuń z biblioteki", "Zamknij"));
  EXPECT_EQ(menu->size(), QSize(300, 400));
  EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);

  // A first toggle marks g2 as a favourite, so its menu must offer the removal instead.
  db.toggle_favorite("g2");
  menu = open(R"({"id": "g2"})", false, fs::path());
  EXPECT_THAT(option_texts(*menu), ElementsAre("📋 Szczegóły", "⭐ Usuń z ulubionych",
                                               "🏷️ Zarządzaj tagami", "🚫 Usuń z biblioteki",
                                               "Zamknij"));
  // Installed, but its folder is gone.
  menu = open(R"({"id": "g3"})", true, games / "g3");
  EXPECT_EQ(menu->option_button("folder"), nullptr);
  EXPECT_NE(menu->option_button("uninstall"), nullptr);
}

TEST_F(HamburgerMenuTest, OnlyOneMenuIsOpenAndItStaysOnScreen) {
  // QPointer turns null once the menu is deleted, which lets the test watch an object it does not
  // own. The deletion may need the event loop, hence the wait further down.
  QPointer<HamburgerMenu> first = open(R"({"id": "g1"})", false, {});
  HamburgerMenu* second = open(R"({"id": "g2"})", false, {});
  EXPECT_EQ(HamburgerMenu::instance(), second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  HamburgerMenu* corner = open(R"({"id": "g3"})", false, {}, screen.bottomRight());
  // The pointer is in the last corner, so the menu is pushed back by its own size plus a margin of
  // 10: 300 + 10 across and 400 + 10 down.
  EXPECT_EQ(corner->pos(), screen.topLeft() + QPoint(screen.width() - 310, screen.height() - 410));

  QTest::keyClick(corner, Qt::Key_Escape);
  EXPECT_EQ(HamburgerMenu::instance(), nullptr);
}

TEST_F(HamburgerMenuTest, UninstallRemovesTheFolderInsideTheGamesFolderAndTellsTheServer) {
  db.save_installed_game("g1", (games / "g1").string());
  open(R"({"id": "g1", "name": "Wiedźmin"})", true, games / "g1")->run_option("uninstall");
  ASSERT_TRUE(answered());
  EXPECT_FALSE(fs::exists(games / "g1"));
  EXPECT_FALSE(db.get_installed_game("g1"));
  EXPECT_THAT(reported, ElementsAre("g1"));
  EXPECT_THAT(dialogs, ElementsAre("Potwierdzenie: Czy na pewno odinstalować 'Wiedźmin'?\n\n"
                                   "Wszystkie pliki gry zostaną usunięte.",
                                   "Sukces: ✅ 'Wiedźmin' odinstalowana!"));
  EXPECT_EQ(refreshes, 1);
}

// The path the card (the server) names is never what is deleted, nor one outside the games
// folder that the database names.
TEST_F(HamburgerMenuTest, UninstallNeverDeletesOutsideTheGamesFolder) {
  // The record and the card disagree here: the record names a folder outside, the card names the
  // folder of another game. Neither may be touched, yet the record goes and the user reads of
  // success.
  db.save_installed_game("g5", outside.string());
  open(R"({"id": "g5", "name": "Obca"})", true, games / "g1")->run_option("uninstall");
  ASSERT_TRUE(answered());
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(games / "g1" / "game.exe"));
  EXPECT_FALSE(db.get_installed_game("g5"));
  EXPECT_EQ(dialogs.back(), "Sukces: ✅ 'Obca' odinstalowana!");
}

TEST_F(HamburgerMenuTest, UninstallWaitsForARunningGameAndANoReturnsToTheMenu) {
  db.save_installed_game("g1", (games / "g1").string());
  busy = true;
  HamburgerMenu* menu = open(R"({"id": "g1", "name": "Wiedźmin"})", true, games / "g1");
  menu->run_option("uninstall");
  // A busy game gets a notice and no question, so exactly one dialog has been shown.
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_TRUE(dialogs[0].startsWith("Uwaga: Nie można teraz odinstalować 'Wiedźmin'"));
  busy = false;
  // Queued for the question that comes next. After this no the same menu is still open, and the
  // folder, the record and the server are left alone.
  answers = {{false, {}}};
  menu->run_option("uninstall");
  EXPECT_EQ(HamburgerMenu::instance(), menu);
  EXPECT_TRUE(fs::exists(games / "g1"));
  EXPECT_TRUE(db.get_installed_game("g1"));
  EXPECT_TRUE(reported.empty());
}

TEST_F(HamburgerMenuTest, RemovalFromTheLibraryAsksAndReportsTheServersAnswer) {
  open(R"({"id": "g1", "name": "Wiedźmin"})", false, {})->run_option("remove_lib");
  ASSERT_TRUE(answered());
  EXPECT_THAT(removed, ElementsAre("g1"));
  EXPECT_EQ(dialogs.back(), "Sukces: ✅ 'Wiedźmin' usunięta z biblioteki");
  EXPECT_EQ(refreshes, 1);

  // Emptied so that the last dialog read below can only come from the second removal.
  dialogs.clear();
  remove_answer = false;
  open(R"({"id": "g1"})", false, {})->run_option("remove_lib");
  ASSERT_TRUE(answered());
  EXPECT_EQ(dialogs.back(), "Błąd: Nie udało się usunąć gry z biblioteki");
  // A removal the server turns down changes nothing in the library, so the count stays at the one
  // refresh of the first removal.
  EXPECT_EQ(refreshes, 1);
}

TEST_F(HamburgerMenuTest, FavouriteFolderAndDetails) {
  // The same option toggles: the first run adds the favourite, the second takes it away, and each
  // asks for one refresh.
  open(R"({"id": "g1"})", true, games / "g1")->run_option("favorite");
  EXPECT_TRUE(db.is_favorite("g1"));
  EXPECT_EQ(dialogs.back(), "Ulubione: ⭐ Dodano do ulubionych!");
  open(R"({"id": "g1"})", true, games / "g1")->run_option("favorite");
  EXPECT_EQ(dialogs.back(), "Ulubione: Usunięto z ulubionych");
  EXPECT_EQ(refreshes, 2);

  open(R"({"id": "g1"})", true, games / "g1")->run_option("folder");
  EXPECT_THAT(opened, ElementsAre(games / "g1"));
  // A text returned by open_folder is the reason of a failure and is shown to the user; an empty
  // one means that the folder was opened.
  open_error = "brak programu xdg-open";
  open(R"({"id": "g1"})", true, games / "g1")->run_option("folder");
  EXPECT_EQ(dialogs.back(), "Błąd: Nie można otworzyć folderu:\nbrak programu xdg-open");

  HamburgerMenu* menu = open(R"({"id": "g1", "name": "Wiedźmin"})", true, games / "g1");
  // The folder goes after the menu was opened with its folder option, so the option has to look at
  // the disk again when it runs. No third call reaches open_folder: opened stays at 2.
  fs::remove_all(games / "g1");
  menu->run_option("folder");
  EXPECT_EQ(dialogs.back(), "Uwaga: Folder instalacji nie istnieje");
  EXPECT_EQ(opened.size(), 2u);

  open(R"({"id": "g1", "name": "Wiedźmin"})", true, {})->run_option("details");
  // The window is found under parent and remains although no menu is open any more.
  auto* details = parent.findChild<GameDetailsWindow*>();
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->windowTitle(), "Szczegóły: Wiedźmin");
  EXPECT_EQ(HamburgerMenu::instance(), nullptr);
  details->close();
}

}  // namespace
}  // namespace zorvex::ui
