/*
 * Checks how the games of the store and the library are chosen, without widgets or a dispatcher.
 * On the store's side the catalogue, the owned ids and the search text give positions in the
 * catalogue. On the library's side the server's entries are joined with the database's rows and
 * favourites and with the catalogue, and an entry's own gameDetails stand in for a game the
 * catalogue lacks. library_answer covers the whole list and library_first_screen only its front;
 * the last test holds the two to the same items in the same order.
 */
#include "app/views/library_selection.h"
#include "app/views/store_selection.h"
#include "storage/database.h"
#include "support/temp_dir.h"
#include "views_fakes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zorvex::testing {
namespace {

using nlohmann::ordered_json;

// Takes game pointers as well as items with a `game` member. The choice must be made by `if
// constexpr`: a GamePtr has no `game` member, so the other branch would not compile for it.
template <typename Items>
std::vector<std::string> ids_of(const Items& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) {
    if constexpr (std::is_same_v<typename Items::value_type, GamePtr>) ids.push_back(item->id());
    else ids.push_back(item.game->id());
  }
  return ids;
}

// Keeps the order of the positions. at() makes a position outside the catalogue throw and fail the
// test, where [] would read past the end.
std::vector<GamePtr> positions_in(const std::vector<GamePtr>& catalogue,
                                  const std::vector<std::uint32_t>& positions) {
  std::vector<GamePtr> games;
  for (const std::uint32_t position : positions) games.push_back(catalogue.at(position));
  return games;
}

// Lower-casing has to reach beyond ASCII, or "żółw" would not find "ŻÓŁW Wyścigowy". Ownership and
// search narrow together: "star" matches wars and field, and with wars owned only field is left.
TEST(StoreSelectionTest, KeepsUnownedGamesWhoseLowerCasedNameContainsTheUntrimmedSearch) {
  const std::vector<GamePtr> catalogue = {
      game_record({{"id", "witcher"}, {"name", "The Witcher"}, {"developer", "Redzi"}}),
      game_record({{"id", "farm"}, {"name", "Kosmiczna Farma"}, {"developer", "Wizards Co"}}),
      game_record({{"id", "wars"}, {"name", "Star Wars"}, {"developer", "Galaktyka"}}),
      game_record({{"id", "field"}, {"name", "Starfield"}, {"developer", "Bethesda"}}),
      game_record({{"id", "zolw"}, {"name", "ŻÓŁW Wyścigowy"}, {"developer", "Ala"}}),
  };
  struct Case {
    std::string search;
    GameIds owned;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", {}, {"witcher", "farm", "wars", "field", "zolw"}},
      {"wi", {}, {"witcher"}},  // the developer's "Wi" does not count
      {"WI", {}, {"witcher"}},
      {"star ", {}, {"wars"}},  // the blank stays part of the search
      {"star", {}, {"wars", "field"}},
      {"żółw", {}, {"zolw"}},
      {"", {"witcher", "field"}, {"farm", "wars", "zolw"}},
      {"star", {"wars"}, {"field"}},
      {"nic", {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ids_of(positions_in(catalogue, store_games(catalogue, c.owned, c.search))),
              c.expected)
        << "search '" << c.search << "'";
}

// A numeric id becomes text, 7 giving "7", so that it can be compared with the catalogue's ids. An
// entry without a gameId is not skipped but counts as the empty id.
TEST(StoreSelectionTest, OwnedIdsAreTheLibrarysGameIdsInTheirTextForm) {
  const std::vector<LibraryEntry> library =
      library_entries({{{"gameId", "a"}}, {{"gameId", 7}}, {{"installed", true}}});
  EXPECT_EQ(owned_game_ids(library), (GameIds{"", "7", "a"}));
}

// Five entries: installed by the server's word; installed by a local folder that exists (with
// an update); a local folder that is gone; a favourite known only by its gameDetails; and one
// the launcher has no record of.
class LibrarySelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home / "Games" / "b");
    // The row of b has no version; the update check is asked with "1.0" in its place, as `asked`
    // shows later.
    db.save_installed_game("b", (home / "Games" / "b").string(), "");
    db.save_installed_game("c", (home / "Games" / "c").string(), "3.1");
    db.toggle_favorite("d");
    auto catalogue = std::make_shared<Catalogue>();
    // d and ghost stay out of the catalogue. d is still found through its gameDetails; ghost has
    // none, so it appears under no filter although the server calls it installed.
    for (const char* id : {"a", "b", "c"})
      catalogue->put(game_record({{"id", id}, {"name", std::string("Gra ") + id}}));
    catalogue_ = catalogue;
    entries = std::make_shared<const std::vector<LibraryEntry>>(library_entries({
        {{"gameId", "a"}, {"installed", true}, {"installPath", "/srv/a"}},
        {{"gameId", "b"}, {"installed", false}, {"installPath", nullptr}},
        {{"gameId", "c"}, {"installed", false}, {"installPath", nullptr}},
        {{"gameId", "d"}, {"installed", false}, {"gameDetails", {{"id", "d"}, {"name", "Diuna"}}}},
        {{"gameId", "ghost"}, {"installed", true}},
    }));
  }

  // Made anew for each answer, but every update check is noted in the same `asked`, as the id and
  // the version with a blank between. Only b has an update.
  LibrarySources sources() {
    return {.db = db,
            .catalogue = catalogue_,
            .check_game_updates = [this](const std::string& id, const std::string& version) {
              asked.push_back(id + " " + version);
              return id == "b" ? ordered_json{{"has_update", true}, {"new_version", "1.1"}}
                               : ordered_json{{"has_update", false}};
            },
            // An installed game plays, whatever an old pause of its download says.
            .is_download_paused = [](const std::string& id) { return id == "a" || id == "d"; }};
  }
  // An answer is read by index; copying its items into a vector lets them be compared and passed
  // to ids_of.
  static std::vector<LibraryItem> items_of(const LibraryAnswer& answer) {
    std::vector<LibraryItem> items;
    for (std::size_t index = 0; index < answer.size(); ++index) items.push_back(answer.item(index));
    return items;
  }
  std::vector<LibraryItem> items(LibraryFilter filter) {
    return items_of(library_answer(entries, filter, sources()));
  }

  TempDir home;
  Database db{home / "launcher.db"};
  FakeGameLibrary library;
  CataloguePtr catalogue_;
  LibraryList entries;
  std::vector<std::string> asked;
};

// A filter and a card may disagree about the same game: c passes `installed` by its row, while its
// card, in the next test, is not installed.
TEST_F(LibrarySelectionTest, FiltersKeepTheLibrarysOrder) {
  struct Case {
    LibraryFilter filter;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {LibraryFilter::all, {"a", "b", "c", "d"}},
      // A local folder the database knows of counts here even when it has gone from disk.
      {LibraryFilter::installed, {"a", "b", "c"}},
      {LibraryFilter::not_installed, {"d"}},
      {LibraryFilter::favorites, {"d"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ids_of(items(c.filter)), c.expected) << static_cast<int>(c.filter);
}

TEST_F(LibrarySelectionTest, InstalledStatePathsAndUpdateAnswersPerCard) {
  const std::vector<LibraryItem> all = items(LibraryFilter::all);
  ASSERT_EQ(all.size(), 4u);
  const LibraryItem& by_server = all[0];
  const LibraryItem& by_folder = all[1];
  const LibraryItem& folder_gone = all[2];
  const LibraryItem& favourite = all[3];

  EXPECT_TRUE(by_server.installed);
  EXPECT_EQ(by_server.install_path, "/srv/a");
  EXPECT_FALSE(by_server.has_update);  // no row in the local table: not asked

  EXPECT_TRUE(by_folder.installed);
  EXPECT_EQ(by_folder.install_path, (home / "Games" / "b").string());
  EXPECT_TRUE(by_folder.has_update);
  EXPECT_EQ(by_folder.update_info["new_version"], "1.1");

  // Only the flag turns false when the folder is gone; the card still carries the path from the
  // row.
  EXPECT_FALSE(folder_gone.installed);
  EXPECT_EQ(folder_gone.install_path, (home / "Games" / "c").string());

  // The sources call both a and d paused. For a, which is installed, that is dropped; d is not
  // installed and keeps it. c was not paused to begin with.
  EXPECT_FALSE(by_server.download_paused);
  EXPECT_FALSE(folder_gone.download_paused);
  EXPECT_FALSE(favourite.installed);
  EXPECT_TRUE(favourite.download_paused);
  EXPECT_EQ(favourite.game->name(), "Diuna");
  EXPECT_EQ(favourite.game->icon(), "🎮");  // the details get the record's defaults

  // One question for four cards: a and d have no row, and the folder of c is gone, so only b is
  // asked about.
  EXPECT_EQ(asked, (std::vector<std::string>{"b 1.0"}));
}

// The first screenful, asked of the database game by game, shows what the whole answer shows
// first, under every filter; it reads no further than its first entries.
TEST_F(LibrarySelectionTest, TheFirstScreenfulIsTheStartOfTheWholeAnswer) {
  // One line of text per item with all the fields compared here, so that a failure prints the
  // differing card. The update answer is JSON and goes in as its dump.
  const auto seen = [](const std::vector<LibraryItem>& items) {
    std::vector<std::string> lines;
    for (const LibraryItem& item : items)
      lines.push_back(fmt::format("{} {} {} {} {} {}", item.game->id(), item.installed,
                                  item.install_path, item.has_update, item.update_info.dump(),
                                  item.download_paused));
    return lines;
  };
  for (const auto& choice : LIBRARY_FILTERS) {
    SCOPED_TRACE(choice.label);
    std::vector<std::string> whole = seen(items(choice.filter));
    // One and two cards cut the longer answers short, while ten is more than any filter keeps, so
    // the first screen must then equal the whole answer.
    for (const std::size_t cards : {std::size_t{1}, std::size_t{2}, std::size_t{10}}) {
      const auto first = library_first_screen(entries, choice.filter, sources(), cards);
      ASSERT_TRUE(first.has_value());
      // The min keeps the end inside `whole`: favourites hold one item, so asking for ten cards
      // compares just that one.
      std::vector<std::string> expected(whole.begin(),
                                        whole.begin() + std::min(cards, whole.size()));
      EXPECT_EQ(seen(items_of(*first)), expected) << cards << " cards";
    }
  }

  // Entries past the first ones are not read: a first screen with none kept there has none.
  std::vector<ordered_json> far;
  // Entries that give no card fill the first screen's reading exactly, which puts a, the only game
  // to show, one entry beyond it.
  for (std::size_t i = 0; i < FIRST_SCREEN_READ; ++i) far.push_back({{"gameId", "ghost"}});
  far.push_back({{"gameId", "a"}, {"installed", true}});
  const LibraryList long_list =
      std::make_shared<const std::vector<LibraryEntry>>(library_entries(far));
  // No value, rather than an empty answer, means that nothing was found so far: the whole answer
  // to the same list still brings a.
  EXPECT_FALSE(library_first_screen(long_list, LibraryFilter::all, sources(), 4).has_value());
  EXPECT_EQ(ids_of(items_of(library_answer(long_list, LibraryFilter::all, sources()))),
            (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace zorvex::testing
