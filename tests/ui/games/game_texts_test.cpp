/*
 * Pins the display texts, menu options, statistics and recent games as plain values, without
 * opening a window. The statistics and recent-games tests both resolve ids through catalogue_of,
 * and show unknown games being dropped by using ids it does not hold. Only the recent-games test
 * needs a database: it writes rows through Database and then loads them back by the path of the
 * file.
 */
#include "storage/database.h"
#include "support/temp_dir.h"
#include "test_games.h"
#include "ui/games/details_text.h"
#include "ui/games/game_menu_options.h"
#include "ui/games/play_stats.h"
#include "ui/games/recent_games.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvex::ui {
namespace {

using ::testing::ElementsAre;

// Ids run from g1 up to count, so a test makes games unknown by asking for a smaller catalogue:
// catalogue_of(4) lacks g5 and everything after it.
CataloguePtr catalogue_of(int count) {
  auto catalogue = std::make_shared<Catalogue>();
  for (int i = 1; i <= count; ++i)
    catalogue->put(game_from(R"({"id": "g)" + std::to_string(i) + R"(", "name": "Gra )" +
                             std::to_string(i) + R"(", "icon": "🚀"})"));
  return catalogue;
}

TEST(GameTexts, DescriptionIsCutBeforeTheLastSpaceOfItsFirst500Characters) {
  EXPECT_EQ(truncate_text(std::string(500, 'a')), std::string(500, 'a'));
  // 600 characters whose 500th falls inside a word: cut at the space before that word.
  const std::string words = std::string(495, 'a') + " bbbbbbbbbb" + std::string(94, 'c');
  // The space is character 496, so the 495 letters before it stay and the dots follow without a
  // gap.
  EXPECT_EQ(truncate_text(words), std::string(495, 'a') + "...");
  // No space at all: the 500 characters stay.
  EXPECT_EQ(truncate_text(std::string(600, 'x')), std::string(500, 'x') + "...");
  // Characters, not bytes: 500 Polish letters are shown whole.
  std::string polish;
  for (int i = 0; i < 500; ++i) polish += "ż";
  // Each ż takes two bytes in UTF-8, so this text is 1000 bytes long and a limit counted in bytes
  // would halve it.
  EXPECT_EQ(truncate_text(polish), polish);
  EXPECT_EQ(truncate_text(polish + "ą"), polish + "...");
}

TEST(GameTexts, TagsAreTrimmedAndLowerCased) {
  EXPECT_EQ(tag_from_input("  Ulubione RPG \t"), "ulubione rpg");
  EXPECT_EQ(tag_from_input("ŻÓŁĆ Gęślą"), "żółć gęślą");
  // Input of nothing but blanks gives no tag at all, not an empty one.
  EXPECT_EQ(tag_from_input("   "), std::nullopt);
  EXPECT_EQ(tag_from_input(""), std::nullopt);
}

TEST(GameTexts, PlaytimeAndLastPlayed) {
  EXPECT_EQ(hours_and_minutes(45), "0h 45m");
  EXPECT_EQ(hours_and_minutes(2), "0h 2m");
  EXPECT_EQ(hours_and_minutes(150), "2h 30m");
  EXPECT_EQ(hours_then_minutes(150), "2h 30m");
  // The formats treat zero parts differently: hours_then_minutes drops zero minutes, while
  // recent_playtime_text keeps them ("1h 0m") and drops zero hours instead ("45m").
  EXPECT_EQ(hours_then_minutes(120), "2h");
  EXPECT_EQ(recent_playtime_text(135), "2h 15m");
  EXPECT_EQ(recent_playtime_text(60), "1h 0m");
  EXPECT_EQ(recent_playtime_text(45), "45m");

  EXPECT_EQ(last_played_text("2024-03-05T14:07:09.123456"), "Ostatnio: 05.03.2024 14:07");
  EXPECT_EQ(last_played_text("2024-03-05 14:07:09"), "Ostatnio: 05.03.2024 14:07");
  // Text that is no date is shown as it stands, cut to 16 characters, which is also the length of
  // "2024-03-05 14:07".
  EXPECT_EQ(last_played_text("wczoraj wieczorem, po kolacji"), "Ostatnio: wczoraj wieczore");
  EXPECT_EQ(last_played_text(std::nullopt), "Brak danych");
}

TEST(GameMenu, OptionsByStateAndPlacementOnScreen) {
  const auto keys = [](bool favorite, bool installed, bool folder) {
    std::vector<std::string> keys;
    for (const MenuOption& option : menu_options(favorite, installed, folder)) keys.push_back(option.key);
    return keys;
  };
  // The four entries details, favorite, tags and remove_lib show in all three states. An installed
  // game adds uninstall, and folder as well when its folder is there.
  EXPECT_THAT(keys(false, true, true),
              ElementsAre("details", "favorite", "tags", "folder", "uninstall", "remove_lib"));
  EXPECT_THAT(keys(false, false, false), ElementsAre("details", "favorite", "tags", "remove_lib"));
  EXPECT_THAT(keys(false, true, false),
              ElementsAre("details", "favorite", "tags", "uninstall", "remove_lib"));
  EXPECT_EQ(menu_options(true, false, false)[1].label, "⭐ Usuń z ulubionych");
  EXPECT_EQ(menu_options(false, false, false)[1].label, "⭐ Dodaj do ulubionych");

  struct Case {
    int x, y, left, top;
  };
  // With a 300 by 400 menu, a 1920 by 1080 screen and a margin of 10, left lies between 10 and
  // 1920 - 300 - 10 = 1610, and top between 10 and 1080 - 400 - 10 = 670. Each axis is clamped by
  // itself: (1700, 50) moves only sideways, (50, 900) only upwards.
  const Case cases[] = {{1919, 1079, 1610, 670}, {100, 200, 100, 200}, {0, 0, 10, 10},
                        {1700, 50, 1610, 50},    {50, 900, 50, 670}};
  for (const Case& c : cases) {
    const MenuPlacement at = menu_placement(c.x, c.y, 1920, 1080, 300, 400, 10);
    EXPECT_EQ(at.left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(at.top, c.top) << c.x << "," << c.y;
  }
}

TEST(GameStats, SummaryChartAndOrder) {
  // g3 was never played and gone is not in the catalogue, so neither may yield a record. g1 and g5
  // tie at 90 minutes.
  const std::map<std::string, std::int64_t> minutes = {
      {"g1", 90}, {"g2", 150}, {"g3", 0}, {"g4", 3000}, {"g5", 90}, {"gone", 500}};
  const auto playtime = [&](const std::string& id) {
    const auto found = minutes.find(id);
    return found == minutes.end() ? 0 : found->second;
  };
  const PlayStats stats =
      build_play_stats({"g1", "g2", "g3", "g4", "g5", "gone"}, playtime, catalogue_of(5));
  std::vector<std::string> order;
  for (const StatRecord& record : stats.records) order.push_back(record.id);
  // Played games the catalogue knows, the most played first, ties in library order.
  EXPECT_THAT(order, ElementsAre("g4", "g2", "g1", "g5"));
  // 90 + 150 + 3000 + 90: the 500 minutes of the unknown game stay out of the total.
  EXPECT_EQ(stats.total_minutes, 3330);
  EXPECT_EQ(stats.records[1].hours, 2.5);
  EXPECT_EQ(hours_then_minutes(stats.records[1].minutes), "2h 30m");

  EXPECT_EQ(average_hours_text(build_play_stats({"g1"}, playtime, catalogue_of(5))), "1.5h");
  // Gives 60 minutes to each id, so two games make 120 minutes and an average of 1.0h.
  const auto two_hours_each = [](const std::string&) { return std::int64_t{60}; };
  EXPECT_EQ(average_hours_text(build_play_stats({"g1", "g2"}, two_hours_each, catalogue_of(2))),
            "1.0h");

  // The width is the share of the largest value times 400, with the fraction dropped: 25.3 of 50
  // is 202.4 and gives 202.
  EXPECT_EQ(bar_width(50.0, 50.0), 400);
  EXPECT_EQ(bar_width(2.5, 50.0), 20);
  EXPECT_EQ(bar_width(1.0, 50.0), 20);  // never thinner than 20
  EXPECT_EQ(bar_width(25.3, 50.0), 202);
  // A largest value of zero has no share to compute and still gives the least width.
  EXPECT_EQ(bar_width(0.0, 0.0), 20);
  // The lower bounds belong to the higher class: exactly 20 is already accent and exactly 10
  // already warning.
  EXPECT_EQ(bar_color_key(50), "success");
  EXPECT_EQ(bar_color_key(20), "accent");
  EXPECT_EQ(bar_color_key(19.9), "warning");
  EXPECT_EQ(bar_color_key(10), "warning");
  EXPECT_EQ(bar_color_key(9.9), "text_muted");
}

TEST(RecentGames, TheFiveLatestPlayedGamesTheCatalogueKnows) {
  testing::TempDir dir;
  Database db(dir / "launcher.db");
  for (int i = 1; i <= 8; ++i) {
    const std::string id = "g" + std::to_string(i);
    db.save_installed_game(id, "/gry/" + id, "1." + std::to_string(i));
    // g8 is installed but gets no last-played time, so it must not show among the recent games.
    if (i != 8) db.set_last_played(id, "2024-03-0" + std::to_string(i) + "T10:00:00");
  }
  db.add_playtime("g7", 61);
  // Moves g3 from 3 March to 9 March, ahead of g7, so the expected order cannot come from the
  // order of insertion.
  db.set_last_played("g3", "2024-03-09T10:00:00");

  const auto items = load_recent_games(dir / "launcher.db", catalogue_of(8));
  std::vector<std::string> ids;
  for (const RecentGame& item : items) ids.push_back(item.id);
  EXPECT_THAT(ids, ElementsAre("g3", "g7", "g6", "g5", "g4"));
  EXPECT_EQ(items[1].playtime, 61);
  EXPECT_EQ(items[1].install_path, "/gry/g7");
  EXPECT_EQ(items[1].version, "1.7");
  EXPECT_EQ(items[1].name, "Gra 7");
  EXPECT_EQ(items[1].icon, "🚀");
  EXPECT_EQ(items[1].color, generated_color("Gra 7"));

  // Rows whose game the catalogue lacks are left out, so fewer may show.
  const auto fewer = load_recent_games(dir / "launcher.db", catalogue_of(4));
  // The five latest are picked first (g3, g7, g6, g5, g4) and unknown games are dropped
  // afterwards. Only g3 and g4 remain; g2 and g1 do not move up, although the catalogue knows
  // them.
  EXPECT_EQ(fewer.size(), 2u);
}

}  // namespace
}  // namespace zorvex::ui
