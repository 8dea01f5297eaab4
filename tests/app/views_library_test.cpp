/*
 * Shows the library view on a real database and a fake library client, and checks which cards it
 * builds, what their buttons offer and what a filter, the refresh button or a long list changes. A
 * card's state joins two sources: the server's entry and the row the local table keeps for the
 * same game. The tests prepare both first, then build the view, whose refresh reads them on a
 * worker. The worker's answer reaches the shelf only when the manual dispatcher runs the posted
 * function, so the cards are looked at after finish_refresh or run_next.
 */
#include "app/views/segmented_buttons.h"
#include "client/shared_state.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_label.h"
#include "views_fixture.h"


#include <filesystem>

namespace zorvex::testing {
namespace {

using Ids = std::vector<std::string>;

// Three entries: installed by the server's word, installed by a local folder, and not
// installed.
class LibraryViewTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The row alone would not do: a card counts a local install only while its folder exists, so
    // the folder is really made.
    std::filesystem::create_directories(home / "Games" / "g2");
    folder = (home / "Games" / "g2").string();
    services.db().save_installed_game("g2", folder, "1.0");
    library.set_entries({
        {{"gameId", "g1"}, {"installed", true}, {"installPath", "/srv/g1"}},
        {{"gameId", "g2"}, {"installed", false}, {"installPath", nullptr}},
        {{"gameId", "g3"}, {"installed", false}, {"installPath", nullptr}},
    });
  }

  // Only for a view shown with a user signed in: without one lib_container() is null and this
  // would dereference it.
  ui::CardShelf& shelf() const { return *library_view->lib_container(); }
  // A card may have no button; it then gives a null string, so a comparison fails with a readable
  // text instead of a crash.
  static QString button_text(const ui::GameCard* card) {
    return card->action_button() ? card->action_button()->text() : QString();
  }

  std::string folder;
};

TEST_F(LibraryViewTest, WithoutAUserOnlyZalogujSieShowsAndTheServerIsNotAsked) {
  set_current_user(std::nullopt);
  show(*library_view);
  EXPECT_EQ(services.header_title, "📚 Biblioteka");
  QStringList texts;
  for (const auto* label : services.content()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_EQ(texts, QStringList{"Zaloguj się"});
  EXPECT_EQ(library_view->lib_container(), nullptr);
  // With no shelf to fill, a refresh has to end before it starts a worker; the count of library
  // calls covers the opening above as well.
  library_view->refresh_library();
  EXPECT_EQ(dispatcher->pending(), 0u);
  EXPECT_EQ(library.library_calls, 0);
}

TEST_F(LibraryViewTest, CardsStackFullWidthAndOfferWhatTheirStateAllows) {
  // The server already calls g1 installed. The row is what makes the update check ask about it: a
  // game without one is not asked about.
  services.db().save_installed_game("g1", "/srv/g1", "1.0");
  services.games.check_game_updates = [](const std::string& game_id, const std::string&) {
    return nlohmann::ordered_json{{"has_update", game_id == "g1"}};
  };
  show(*library_view);
  finish_refresh();
  const std::vector<ui::GameCard*> shown = cards(shelf());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(button_text(shown[0]), "🔄 Aktualizuj");
  EXPECT_EQ(shown[0]->state().install_path, "/srv/g1");
  EXPECT_EQ(button_text(shown[1]), "▶ Graj");
  EXPECT_EQ(shown[1]->state().install_path, folder);
  EXPECT_EQ(button_text(shown[2]), "⬇ Instaluj");
  EXPECT_EQ(shelf().arrangement().columns, 1);
  // QRect's bottom() is the last row inside the card, hence the extra 1: a card at y 0 and 100
  // high ends at 99, and a next one at 105 leaves 105 - 99 - 1 = 5.
  EXPECT_EQ(shown[1]->y() - shown[0]->geometry().bottom() - 1, 5);
  for (const ui::GameCard* card : shown) {
    EXPECT_EQ(card->x(), 0);
    EXPECT_EQ(card->width(), shelf().viewport()->width());
  }

  // The entry of g2 has a null installPath, so the folder the launch gets can only come from the
  // database row.
  shown[1]->action_button()->click();
  ASSERT_EQ(library.launches.size(), 1u);
  EXPECT_EQ(library.launches[0].game_id, "g2");
  EXPECT_EQ(library.launches[0].install_path, folder);
}

TEST_F(LibraryViewTest, AFilterChoiceRefreshesWithThatFilter) {
  show(*library_view);
  finish_refresh();
  SegmentedButtons& filter = *library_view->lib_filter();
  ASSERT_EQ(filter.buttons().size(), 4u);
  EXPECT_EQ(filter.buttons()[0]->text(), "Wszystkie");

  // Each click starts a refresh of its own. It is finished before the next click, so the post
  // waited for belongs to the filter just chosen.
  filter.buttons()[1]->click();  // "Zainstalowane"
  finish_refresh();
  EXPECT_EQ(card_ids(shelf()), (Ids{"g1", "g2"}));
  filter.buttons()[2]->click();  // "Niezainstalowane"
  finish_refresh();
  EXPECT_EQ(card_ids(shelf()), (Ids{"g3"}));
  filter.buttons()[3]->click();  // "Ulubione": none yet
  finish_refresh();
  ASSERT_NE(shelf().message(), nullptr);
  EXPECT_EQ(shelf().message()->text(), "Biblioteka pusta");
}

TEST_F(LibraryViewTest, TheRefreshButtonRunsTheManualUpdateCheck) {
  show(*library_view);
  finish_refresh();
  // The button is found by its exact text. If none matches, nothing is clicked and the count below
  // stays 0, which fails the test.
  for (auto* button : services.content()->findChildren<ui::ThemedButton*>())
    if (button->text() == "🔄 Odświerz bibliotekę") button->click();
  EXPECT_EQ(services.manual_checks, 1);
}

// A library longer than the entries its first screenful reads shows that screenful first and
// then the whole list, each from the list its worker read: the library replaced in between
// changes neither.
TEST_F(LibraryViewTest, ALongLibraryShowsItsFirstScreenfulThenTheWholeOfTheListItRead) {
  // 44 entries more than the first screen reads, so that the first screenful cannot already be the
  // whole list.
  const int count = static_cast<int>(FIRST_SCREEN_READ) + 44;
  publish_numbered_games(count);
  std::vector<nlohmann::ordered_json> entries;
  for (int i = 1; i <= count; ++i) entries.push_back({{"gameId", "g" + std::to_string(i)}});
  library.set_entries(entries);
  show(*library_view);
  // One post for the first screenful and one for the whole list. Once both are in, the worker has
  // read its entries, and only then is the library replaced.
  wait_for_posts(2);
  library.set_entries({{{"gameId", "g3"}}});

  // One post at a time, so the shelf can be looked at while it holds the first screenful alone.
  ASSERT_TRUE(dispatcher->run_next());
  finish_batches(shelf());
  EXPECT_EQ(shelf().card_count(), LibraryView::FIRST_SCREEN_CARDS);
  ui::GameCard* second = static_cast<ui::GameCard*>(shelf().card(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->game()->id(), "g2");
  EXPECT_EQ(button_text(second), "▶ Graj");  // its folder, asked of the database on its own
  EXPECT_EQ(second->state().install_path, folder);

  ASSERT_TRUE(dispatcher->run_next());
  finish_batches(shelf());
  EXPECT_EQ(shelf().card_count(), static_cast<std::size_t>(count));
  EXPECT_EQ(card_ids(shelf()).front(), "g1");
  // card_ids lists only cards that exist, those in and near the viewport, so the last game must be
  // scrolled to before it can be seen there.
  shelf().scroll_to(count - 1);
  finish_batches(shelf());
  EXPECT_EQ(card_ids(shelf()).back(), "g" + std::to_string(count));

  // Only this refresh reads the one-entry library set above.
  library_view->refresh_library();
  finish_refresh();
  EXPECT_EQ(card_ids(shelf()), (Ids{"g3"}));
}

}  // namespace
}  // namespace zorvex::testing
