/*
 * Opens the statistics window and the recent-games widget as real Qt widgets and reads back their
 * labels, bars and buttons. Both deliver what they load through the dispatcher, so a test runs its
 * posts until the load has ended and only then looks at the contents. The statistics draw on
 * library, minutes and broken_database of the fixture, the recent games on a database file made by
 * the test. The dispatcher and the published catalogue are global, so TearDown takes both away
 * again.
 */
#include "client/shared_state.h"
#include "storage/database.h"
#include "storage/database_error.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"
#include "support/text_fit_check.h"
#include "support/test_pictures.h"
#include "test_games.h"
#include "ui/games/recent_games_widget.h"
#include "ui/games/stats_window.h"
#include "ui/kit/scroll_column.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"
#include "../run_posts.h"

#include <QPointer>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace zorvex::ui {
namespace {

using ::testing::ElementsAre;

class StatsAndRecentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_dispatcher(dispatcher);
    auto catalogue = std::make_shared<Catalogue>();
    for (int i = 1; i <= 7; ++i)
      catalogue->put(game_from(R"({"id": "g)" + std::to_string(i) + R"(", "name": "Gra )" +
                               std::to_string(i) + R"(", "icon": "🚀"})"));
    publish_games_data(catalogue);
    parent.resize(1000, 800);
    parent.show();
  }
  void TearDown() override {
    publish_games_data(nullptr);
    set_dispatcher(nullptr);
  }

  // The callbacks read the fixture's members when they are called, so a test changes library or
  // broken_database and calls refresh to see the effect on a window that is already open.
  StatsWindow* open_stats() {
    return new StatsWindow(
        &parent, {.library_ids = [this]() { return library; },
                  .playtime = [this](const std::string& id) -> std::int64_t {
                    if (broken_database) throw DatabaseError("disk I/O error");
                    const auto found = minutes.find(id);
                    return found == minutes.end() ? 0 : found->second;
                  }});
  }
  bool loaded(const StatsWindow& window) {
    return testing::run_posts_until(*dispatcher, [&] { return !window.loading(); });
  }
  // What shows now: labels just added are shown once their show event has run.
  static QStringList label_texts(const QWidget& widget) {
    // isHidden asks about the label itself and not about its parents, so a label in a part that is
    // not on screen counts too.
    QCoreApplication::processEvents();
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
      if (!label->isHidden()) texts << label->text();
    return texts;
  }

  std::shared_ptr<testing::ManualDispatcher> dispatcher =
      std::make_shared<testing::ManualDispatcher>();
  QWidget parent;
  // No value means that the library could not be read; an empty list would be a library without
  // games.
  std::optional<std::vector<std::string>> library =
      std::vector<std::string>{"g1", "g2", "g3", "g4", "g5", "g6", "g7"};
  std::map<std::string, std::int64_t> minutes;
  bool broken_database = false;
};

TEST_F(StatsAndRecentTest, StatisticsShowTheSummaryTheTopFiveAndEveryPlayedGame) {
  // g7 has no minutes and gone is not in the library, so six games count, and the 9000 minutes of
  // gone must show up nowhere.
  minutes = {{"g1", 150}, {"g2", 60}, {"g3", 3000}, {"g4", 1300}, {"g5", 700}, {"g6", 10},
             {"gone", 9000}};
  StatsWindow* window = open_stats();
  ASSERT_TRUE(loaded(*window));
  EXPECT_EQ(window->windowTitle(), "📊 Statystyki czasu grania");
  EXPECT_EQ(window->size(), QSize(800, 600));
  const QStringList texts = label_texts(*window);
  // 6 games, 5220 minutes: 87 hours; 5220 / 6 / 60 = 14.5.
  for (const QString& text : {"6", "gier", "87h", "łącznie", "14.5h", "średnio na grę",
                              "📈 Top 5 gier według czasu gry", "🎮 Wszystkie gry", "Gra",
                              "Czas grania", "2h 30m", "50h", "1h", "0h 10m"})
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  EXPECT_EQ(texts.count("🚀 Gra 1"), 2);  // in the chart and in the list
  EXPECT_EQ(texts.count("🚀 Gra 6"), 1);  // sixth: in the list only

  std::map<QString, const ThemedFrame*> bars;
  // A bar is recognised by its accessible name, which is the icon and name of its game; frames
  // without one are left out.
  for (const ThemedFrame* frame : window->findChildren<ThemedFrame*>())
    if (!frame->accessibleName().isEmpty()) bars[frame->accessibleName()] = frame;
  // Looking up an unknown name in the map would add a null pointer, so the number of bars is
  // checked before the lookups.
  ASSERT_EQ(bars.size(), 5u);
  EXPECT_EQ(bars["🚀 Gra 3"]->width(), 400);
  EXPECT_EQ(bars["🚀 Gra 3"]->frame_style().fill, COLORS["success"]);
  EXPECT_EQ(bars["🚀 Gra 4"]->width(), 173);  // 21.7 h of 50
  EXPECT_EQ(bars["🚀 Gra 4"]->frame_style().fill, COLORS["accent"]);
  // 700 minutes are about 11.7 hours, which lies between 10 and 20 and so gives warning; the 2.5
  // hours of Gra 1 lie below 10.
  EXPECT_EQ(bars["🚀 Gra 5"]->frame_style().fill, COLORS["warning"]);
  EXPECT_EQ(bars["🚀 Gra 1"]->width(), 20);  // 2.5 h: 20 px, the least a bar gets
  EXPECT_EQ(bars["🚀 Gra 1"]->frame_style().fill, COLORS["text_muted"]);
  QCoreApplication::processEvents();
  EXPECT_EQ(testing::clipped_texts(*window), QStringList());
  // The list's rows line up with its header: names under "Gra", times under "Czas grania".
  const auto area = [window](const QString& text) {
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (label->text() == text) return QRect(label->mapTo(window, QPoint(0, 0)), label->size());
    return QRect();
  };
  // Gra 6 is the row to measure: as the sixth game it has no label in the chart that the lookup
  // could find first. Names are compared by their left edge, times by their centre.
  EXPECT_NEAR(area("🚀 Gra 6").left(), area("Gra").left(), 2);
  EXPECT_NEAR(area("0h 10m").center().x(), area("Czas grania").center().x(), 2);
  window->grab().save(testing::picture_file("stats_window.png"));
  window->close();
}

TEST_F(StatsAndRecentTest, StatisticsTellNoDataFromAFailureAndRefreshOnRequest) {
  // minutes is empty, so none of the seven games in the library has been played, which has to read
  // as missing data and not as an error.
  StatsWindow* window = open_stats();
  ASSERT_TRUE(loaded(*window));
  EXPECT_THAT(label_texts(*window).mid(1),
              ::testing::IsSupersetOf({"Brak danych o czasie grania",
                                       "Zagraj w jakieś gry, aby zobaczyć statystyki!"}));

  // An unreadable library is a failure, not an empty one.
  library.reset();
  window->refresh();
  EXPECT_TRUE(window->loading());
  window->refresh();  // ignored while one runs
  EXPECT_TRUE(label_texts(*window).contains("Ładowanie statystyk..."));
  // One round of posts may not be the whole load, so the check that follows still waits for its
  // end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dispatcher->run_due() > 0 || !window->loading(); }, 5000));
  ASSERT_TRUE(loaded(*window));
  QStringList texts = label_texts(*window);
  EXPECT_TRUE(texts.contains("Błąd ładowania statystyk"));
  EXPECT_TRUE(texts.contains("Nie udało się pobrać biblioteki"));
  EXPECT_FALSE(texts.contains("Brak danych o czasie grania"));

  // The library can be read again, so the error expected next can only come from the playtime
  // callback. Its message has to reach the user word for word.
  library = std::vector<std::string>{"g1"};
  broken_database = true;
  window->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { dispatcher->run_due(); return !window->loading(); }, 5000));
  // The message is waited for separately, since the end of loading need not mean that its label is
  // already in place.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dispatcher->run_due();
        return label_texts(*window).contains("disk I/O error");
      },
      5000));
  window->close();
}

TEST_F(StatsAndRecentTest, RecentGamesListTheLatestPlayedWithTheirTimeAndPlayButton) {
  testing::TempDir dir;
  {
    // The surrounding block ends this Database before the widget is given the path of the same
    // file.
    Database db(dir / "launcher.db");
    db.save_installed_game("g1", "/gry/g1");
    db.save_installed_game("g2", "/gry/g2");
    db.save_installed_game("g3", "/gry/g3");  // never played
    db.set_last_played("g1", "2024-03-05T14:07:09.123456");
    db.set_last_played("g2", "2024-03-06T10:00:00");
    db.add_playtime("g1", 135);
  }
  std::vector<std::string> played, opened;
  int show_all = 0;
  auto* widget = new RecentGamesWidget(
      &parent, dir / "launcher.db",
      {.on_play = [&](const std::string& id,
                      const std::string& path) { played.push_back(id + " " + path); },
       .on_open = [&](const GamePtr& game) { opened.push_back(game->id()); },
       .on_show_all = [&] { ++show_all; }});
  EXPECT_EQ(widget->loading_label()->text(), "Ładowanie...");
  // Two items, not three: g3 is installed but has no last-played time.
  ASSERT_TRUE(testing::run_posts_until(*dispatcher, [&] { return widget->items().size() == 2; }));
  QTest::qWait(0);
  const QStringList texts = label_texts(*widget);
  for (const QString& text : {"⏱️ Ostatnio grane", "Gra 1", "⏱️ 2h 15m",
                              "Ostatnio: 05.03.2024 14:07", "Gra 2", "Ostatnio: 06.03.2024 10:00"})
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
  EXPECT_EQ(texts.filter("⏱️ ").size(), 2);  // the header and Gra 1: Gra 2 has no time yet

  QList<ThemedButton*> play_buttons;
  for (ThemedButton* button : widget->findChildren<ThemedButton*>())
    if (button->text() == "▶ Graj") play_buttons << button;
  ASSERT_EQ(play_buttons.size(), 2);
  // The latest played comes first, so the first button belongs to g2 (6 March) and the second to
  // g1 (5 March). The callback gets the id and the install path.
  QTest::mouseClick(play_buttons[0], Qt::LeftButton);
  EXPECT_THAT(played, ElementsAre("g2 /gry/g2"));
  // The row reacts to clicks too, so a click on its button must start the game without also
  // opening it.
  EXPECT_TRUE(opened.empty());
  // A click on the row outside its button opens the game.
  QTest::mouseClick(play_buttons[1]->parentWidget(), Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_THAT(opened, ElementsAre("g1"));
  for (ThemedButton* button : widget->findChildren<ThemedButton*>())
    if (button->text() == "Zobacz wszystkie →") QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(show_all, 1);
  widget->grab().save(testing::picture_file("recent_games.png"));
  // Deleted here because its callbacks refer to local variables of this test, while the parent
  // that owns it lives on in the fixture.
  delete widget;
}

TEST_F(StatsAndRecentTest, RecentGamesWithoutPlayedGamesOrWithoutADatabase) {
  testing::TempDir dir;
  { Database db(dir / "launcher.db"); }
  // The database file exists by now but holds no games, which has to give the friendly empty text
  // and not an error.
  auto* empty = new RecentGamesWidget(&parent, dir / "launcher.db", {});
  ASSERT_TRUE(testing::run_posts_until(*dispatcher, [&] {
    return label_texts(*empty).contains("Brak ostatnio gier");
  }));
  EXPECT_TRUE(label_texts(*empty).contains("Zagraj w coś, aby pojawiły się tutaj!"));
  delete empty;

  // The folder named missing is never created, so there is no database to open, and the loading
  // label itself turns into the error text.
  auto* broken = new RecentGamesWidget(&parent, dir / "missing" / "launcher.db", {});
  ASSERT_TRUE(testing::run_posts_until(
      *dispatcher, [&] { return broken->loading_label()->text() == "❌ Błąd ładowania"; }));
  delete broken;
}

}  // namespace
}  // namespace zorvex::ui
