#include "client/shared_state.h"
#include "app/views/option_menu.h"
#include "ui/games/store_game_detail_window.h"
#include "ui/kit/themed_button.h"
#include "support/accessible_texts.h"
#include "views_fixture.h"

#include <QScrollBar>
#include <QTest>

#include <set>
#include <thread>

namespace zorvex::testing {
namespace {

using Ids = std::vector<std::string>;

class StoreViewTest : public ViewsTest {
 protected:
  ui::CardShelf& shelf() const { return *store->store_container(); }
};

TEST_F(StoreViewTest, SevenGamesFillTwoRowsOfThreeEqualColumnsAndStartTheThird) {
  show(*store);
  EXPECT_EQ(services.header_title, "🏪 Sklep");
  finish_refresh();

  const std::vector<ui::GameCard*> shown = cards(shelf());
  ASSERT_EQ(shown.size(), 7u);
  const int pitch = ui::GameCard::CARD_HEIGHT + 10;
  const int column_pitch = shown[1]->x() - shown[0]->x();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i]->game()->id(), "g" + std::to_string(i + 1));
    EXPECT_EQ(shown[i]->y(), static_cast<int>(i / 3) * pitch) << i;
    EXPECT_EQ(shown[i]->x(), static_cast<int>(i % 3) * column_pitch) << i;
    // The card's own height: the grid gives it no more and no less.
    EXPECT_EQ(shown[i]->height(), shown[i]->sizeHint().expandedTo(shown[i]->minimumSizeHint()).height());
    EXPECT_FALSE(shown[i]->state().in_library);
    EXPECT_EQ(shown[i]->action_button(), nullptr);
  }
  EXPECT_EQ(column_pitch, shown[0]->width() + 10);
  EXPECT_EQ(shown[0]->width(), shown[2]->width());
  EXPECT_EQ(shown[2]->geometry().right(), shelf().viewport()->width() - 1);
}

TEST_F(StoreViewTest, OnlyCardsNearTheViewportExistAndScrollingBringsTheRest) {
  publish_numbered_games(30);  // ten rows, far taller than the area
  show(*store);
  finish_refresh();
  const std::vector<ui::GameCard*> shown = cards(shelf());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front()->game()->id(), "g1");
  EXPECT_TRUE(shown.front()->isVisible());
  EXPECT_LT(shown.size(), 30u);
  EXPECT_EQ(shelf().card_count(), 30u);
  EXPECT_EQ(shelf().card_place(29).top(), 9 * (shown.front()->height() + 10));  // its place

  QScrollBar& bar = *shelf().verticalScrollBar();
  bar.setValue(bar.maximum());
  finish_batches(shelf());
  settle();
  const std::vector<ui::GameCard*> at_end = cards(shelf());
  ASSERT_FALSE(at_end.empty());
  EXPECT_EQ(at_end.back()->game()->id(), "g30");
  EXPECT_TRUE(at_end.back()->isVisible());
  EXPECT_EQ(at_end.back()->geometry().bottom(), shelf().viewport()->height() - 1);
  EXPECT_EQ(shelf().card(0), nullptr);

  // The widgets there are, as far as they go, the first screens' cards re-bound: each shows and
  // opens the game now in its place, and the first game is on none of them.
  std::set<ui::GameCard*> before(shown.begin(), shown.end());
  int reused = 0;
  for (ui::GameCard* card : at_end) {
    reused += before.contains(card) ? 1 : 0;
    EXPECT_NE(card->game()->id(), "g1");
  }
  EXPECT_GT(reused, 0);
  QTest::mouseClick(at_end.back(), Qt::LeftButton, {}, QPoint(20, 300));
  auto* page = services.window.findChild<ui::StoreGameDetailWindow*>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->game()->id(), "g30");
}

// A search and its clearing show their games on the cards the store already had: screen readers
// hear the new games only, and a card opens the game it shows now.
TEST_F(StoreViewTest, ASearchAndItsClearingShowTheirGamesOnTheSameCards) {
  publish_numbered_games(30);
  show(*store);
  finish_refresh();
  const std::vector<ui::GameCard*> first = cards(shelf());
  const std::set<ui::GameCard*> widgets(first.begin(), first.end());

  services.search = "Gra 2";  // Gra 2 and Gra 20 to Gra 29
  store->search();
  finish_refresh();
  const std::vector<ui::GameCard*> found = cards(shelf());
  ASSERT_EQ(card_ids(shelf()), (Ids{"g2", "g20", "g21", "g22", "g23", "g24", "g25", "g26", "g27",
                                    "g28", "g29"}));
  for (ui::GameCard* card : found) EXPECT_TRUE(widgets.contains(card)) << card->game()->id();
  EXPECT_EQ(found[0], first[0]);
  const QStringList heard =
      accessible_texts_under(QAccessible::queryAccessibleInterface(&shelf()));
  EXPECT_TRUE(heard.contains("Gra 21"));
  EXPECT_FALSE(heard.contains("Gra 1"));
  EXPECT_FALSE(heard.contains("Gra 3"));
  QTest::mouseClick(found[1], Qt::LeftButton, {}, QPoint(20, 300));
  auto* page = services.window.findChild<ui::StoreGameDetailWindow*>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->game()->id(), "g20");
  page->close();
  settle();

  services.search = "";
  store->search();
  finish_refresh();
  const std::vector<ui::GameCard*> again = cards(shelf());
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_TRUE(widgets.contains(again[i])) << i;
    EXPECT_EQ(again[i]->game()->id(), "g" + std::to_string(i + 1));
    EXPECT_TRUE(again[i]->isVisible());
  }
}

TEST_F(StoreViewTest, AStoreOpenedOnTheFirstScreenfulShowsTheWholeCatalogueOnceItIsRead) {
  services.catalogue_loading = true;
  publish_numbered_games(2);  // the first screenful
  show(*store);
  finish_refresh();
  EXPECT_EQ(card_ids(shelf()), (Ids{"g1", "g2"}));
  ASSERT_EQ(services.catalogue_waiters.size(), 1u);

  publish_numbered_games(7);  // the whole copy, adopted on the reader's worker
  std::thread([waiter = services.catalogue_waiters.front()] { waiter(); }).join();
  // The refresh it posted asks a worker, whose answer may come in while the refresh is still
  // being run and be run in the same turn: wait for what it shows, not for a post.
  ASSERT_TRUE(run_until([&] { return shelf().card_count() == 7u; }));
  finish_batches(shelf());

  // Opened once the copy is read, the store asks no more.
  services.catalogue_loading = false;
  show(*store);
  finish_refresh();
  EXPECT_EQ(services.catalogue_waiters.size(), 1u);
}

// The whole copy may be adopted at any moment while the store opens, here at the worst one:
// just before the store asks to hear of it, after any refresh asked already has read the
// catalogue.
TEST_F(StoreViewTest, AWholeCopyAdoptedWhileTheStoreOpensIsShown) {
  publish_numbered_games(2);  // the first screenful
  services.games.when_catalogue_complete = [this](const std::function<void()>&) {
    if (!shelf().is_latest(0)) wait_for_posts();  // a refresh asked first has read its games
    publish_numbered_games(7);
    return false;  // the read is over
  };
  show(*store);
  finish_refresh();
  EXPECT_EQ(shelf().card_count(), 7u);
}

TEST_F(StoreViewTest, OwnedGamesAreLeftOutAndALibraryOfEveryGameSaysSo) {
  library.set_entries({{{"gameId", "g2"}}, {{"gameId", "g5"}}});
  show(*store);
  finish_refresh();
  EXPECT_EQ(card_ids(shelf()), (Ids{"g1", "g3", "g4", "g6", "g7"}));

  std::vector<nlohmann::ordered_json> everything;
  for (int i = 1; i <= 7; ++i) everything.push_back({{"gameId", "g" + std::to_string(i)}});
  library.set_entries(everything);
  store->refresh_store();
  finish_refresh();
  EXPECT_TRUE(cards(shelf()).empty());
  ASSERT_NE(shelf().message(), nullptr);
  EXPECT_EQ(shelf().message()->text(),
            "Brak gier w sklepie - najprawdopodobniej kupiłeś wszystkie");
}

TEST_F(StoreViewTest, WithoutAUserEveryGameShowsAndTheLibraryIsNotAsked) {
  set_current_user(std::nullopt);
  library.set_entries({{{"gameId", "g1"}}});
  show(*store);
  finish_refresh();
  EXPECT_EQ(cards(shelf()).size(), 7u);
  EXPECT_EQ(library.library_calls, 0);
}

TEST_F(StoreViewTest, TheSearchIsTheTextAtTheStartOfTheRefresh) {
  publish_games_data(catalogue_of(
      {game_record({{"id", "w"}, {"name", "The Witcher"}}),
       game_record({{"id", "f"}, {"name", "Farma"}, {"developer", "Wizards"}})}));
  show(*store);
  finish_refresh();
  services.search = "Wi";
  store->search();
  services.search = "";  // typed on while the refresh runs
  finish_refresh();
  EXPECT_EQ(card_ids(shelf()), (Ids{"w"}));
}

TEST_F(StoreViewTest, AnAnswerForAGridThatHasGoneChangesNothing) {
  show(*store);
  finish_refresh();
  services.search = "Gra 3";
  store->refresh_store();
  wait_for_posts();
  // The user leaves and comes back before the answer lands: the new grid has its own refresh.
  services.search = "";
  show(*store);
  wait_for_posts(2);
  dispatcher->run_due();
  finish_batches(shelf());
  EXPECT_EQ(cards(shelf()).size(), 7u);

  store->refresh_store();
  wait_for_posts();
  show(*library_view);  // the store is gone when its answer lands
  dispatcher->run_due();
  EXPECT_EQ(store->store_container(), nullptr);
}

TEST_F(StoreViewTest, ACategoryChoiceRefreshesTheGridAndNarrowsNothing) {
  show(*store);
  finish_refresh();
  OptionMenu& menu = *store->category_menu();
  ASSERT_EQ(menu.count(), 3);
  EXPECT_EQ(menu.itemText(0), "Wszystkie");
  EXPECT_EQ(menu.itemText(1), "Gry");
  EXPECT_EQ(menu.itemText(2), "Aplikacje");
  const int calls = library.library_calls;
  menu.setCurrentIndex(2);
  finish_refresh();
  EXPECT_EQ(library.library_calls, calls + 1);
  EXPECT_EQ(cards(shelf()).size(), 7u);
}

TEST_F(StoreViewTest, ACardOpensItsPageAndAGameAddedThereLeavesTheStore) {
  show(*store);
  finish_refresh();
  QTest::mouseClick(cards(shelf())[1], Qt::LeftButton, {}, QPoint(20, 300));
  auto* page = services.window.findChild<ui::StoreGameDetailWindow*>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->game()->id(), "g2");
  EXPECT_EQ(page->add_button()->text(), "🎮 Graj za darmo");

  page->add_button()->click();
  // The answer says "Sukces", then the store refreshes without the game.
  const Ids without_it = {"g1", "g3", "g4", "g5", "g6", "g7"};
  EXPECT_TRUE(run_until([&] { return !shelf().building() && card_ids(shelf()) == without_it; }));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs.back().title, "Sukces");
  settle();
}

}  // namespace
}  // namespace zorvex::testing
