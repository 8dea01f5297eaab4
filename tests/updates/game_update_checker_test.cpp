/*
 * Checks how GameUpdateChecker compares an installed game with its catalogue record by version and
 * by size, and what it reports. The fixture joins a database, a size tracker and a map that serves
 * as the catalogue, all below a temporary home. A single check gives no value for a game unknown
 * to the catalogue, a fixed "none" record when nothing changed, and otherwise a full record with
 * its reason. The check of all installed games collects only the updates and reports progress as
 * it goes.
 */
#include "updates/game_update_checker.h"

#include "core/json_file.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zorvex {
namespace {

using nlohmann::ordered_json;

// Parts compare as numbers, so 1.10 beats 1.9 and 2.0 does not beat 10.0. Once either side is not
// a plain dotted number, any difference counts as newer: "1.0" against "2.0-beta" is true, and the
// empty part in "1..2" has the same effect.
TEST(VersionRuleTest, ComparesDottedNumbersAndOtherwiseTheTexts) {
  struct Case {
    const char* server;
    const char* local;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.1", "1.0", true},   {"1.10", "1.9", true},      {"1.0", "1.0.0", false},
      {"2.0", "10.0", false},   {"2.0-beta", "1.0", true},  {"1.0", "1.0", false},
      {"1.0", "2.0-beta", true}, {"", "", false},           {"1..2", "1.2", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameUpdateChecker::_is_newer_version(c.server, c.local), c.newer)
        << c.server << " vs " << c.local;
}

class GameUpdateCheckerTest : public ::testing::Test {
 protected:
  // Relies on `home_` and `paths_` being declared before `db_` and `sizes_`, since members are
  // initialised in the order of declaration.
  GameUpdateCheckerTest() : db_(paths_.db_path), sizes_(paths_.home / "game_sizes.json") {}

  void add_game(ordered_json record) {
    const auto game = std::make_shared<const GameRecord>(GameRecord::normalised(record));
    // Adding a game with an id already present replaces its record.
    catalogue_[game->id()] = game;
  }

  // An installed folder of `bytes` bytes, known to the database at `version`.
  void install(const std::string& id, const std::string& version, std::size_t bytes) {
    // Only the folder and the database learn of the game. `sizes_` is left without a record, a
    // state that one of the tests below depends on.
    const auto folder = paths_.games_dir / id;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "game.exe") << std::string(bytes, 'x');
    db_.save_installed_game(id, folder.string(), version);
  }

  // Created at first use and then kept, so all calls in a test share one checker and its mark of a
  // run in progress.
  GameUpdateChecker& checker() {
    if (!checker_)
      checker_ = std::make_unique<GameUpdateChecker>(GameUpdateChecker::Options{
          paths_,
          [this](std::string_view id) -> GamePtr {
            // The map is searched at each lookup, so games added or replaced after the checker was
            // made are seen. Its keys are std::string, hence the conversion.
            const auto it = catalogue_.find(std::string(id));
            return it == catalogue_.end() ? nullptr : it->second;
          },
          &sizes_});
    return *checker_;
  }

  testing::TempDir home_;
  Paths paths_ = Paths::under(home_.path());
  Database db_;
  GameSizeTracker sizes_;
  std::map<std::string, GamePtr> catalogue_;
  // Declared last and so destroyed first, while the size tracker and the catalogue it refers to
  // still exist.
  std::unique_ptr<GameUpdateChecker> checker_;
};

TEST_F(GameUpdateCheckerTest, TheUpdateInfoRecordHasItsKeysInOrder) {
  add_game({{"id", "g1"},
            {"name", "Gwiezdny Kurier"},
            {"version", "1.3"},
            {"size_mb", 1100},
            {"fileUrl", "https://example.test/g1.zip"},
            {"changelog", "Nowa trasa."}});
  // The record gives the check something to compare: 1000 to 1100 is 10 %, so size and version
  // both change and the reason names the two.
  sizes_.save_game_size("g1", "Gwiezdny Kurier", paths_.games_dir / "g1", "1.2", 1000);

  const auto info = checker().check_game_updates("g1", "1.2");
  ASSERT_TRUE(info);
  std::vector<std::string> keys;
  for (const auto& [key, value] : info->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"has_update", "current_version", "new_version",
                                            "current_size_mb", "new_size_mb", "download_url",
                                            "game_data", "size", "changelog", "update_reason"}));
  EXPECT_EQ(*info, (ordered_json{{"has_update", true},
                                 {"current_version", "1.2"},
                                 {"new_version", "1.3"},
                                 {"current_size_mb", 1000.0},
                                 {"new_size_mb", 1100.0},
                                 {"download_url", "https://example.test/g1.zip"},
                                 {"game_data", catalogue_["g1"]->json()},
                                 {"size", "1100 MB"},
                                 {"changelog", "Nowa trasa."},
                                 {"update_reason", "Nowa wersja i zmieniony rozmiar"}}));
  // Plain data: what a notification stores comes back equal.
  EXPECT_EQ(ordered_json::parse(info->dump()), *info);
}

TEST_F(GameUpdateCheckerTest, ReasonsAndTheRecordsWithoutSizes) {
  // All cases are measured against this one record of version 1.2 and 1000 MB; 1049 stays within
  // the limit and 1051 passes it.
  sizes_.save_game_size("g1", "Gra", paths_.games_dir / "g1", "1.2", 1000);
  struct Case {
    ordered_json record;
    std::optional<std::string> reason;  // empty: no update
    std::string size;
  };
  const Case cases[] = {
      {{{"version", "1.2"}, {"size_mb", 1049}}, std::nullopt, ""},
      {{{"version", "1.2"}, {"size_mb", 1051}}, "Zmieniony rozmiar gry", "1051 MB"},
      {{{"version", "1.3"}, {"size_mb", 1000}}, "Nowa wersja dostępna", "1000 MB"},
      {{{"version", "1.3"}, {"size_mb", 1100}}, "Nowa wersja i zmieniony rozmiar", "1100 MB"},
      // No size from the server is no size change.
      {{{"version", "1.2"}}, std::nullopt, ""},
      {{{"version", "1.3"}}, "Nowa wersja dostępna", "Nieznany"},
  };
  for (const Case& c : cases) {
    ordered_json record = c.record;
    record["id"] = "g1";
    // The record is handed over directly. The catalogue stays empty in this test, which is why the
    // last check, made without a record, finds nothing.
    const auto info = checker().check_game_updates(
        "g1", "1.2", std::make_shared<const GameRecord>(GameRecord::normalised(record)));
    ASSERT_TRUE(info);
    ASSERT_EQ(update_info::has_update(*info), c.reason.has_value()) << c.record.dump();
    if (!c.reason) {
      // No update still yields a record, the fixed "none" one, unlike an unknown game, which
      // yields no value.
      EXPECT_EQ(*info, update_info::none());
      continue;
    }
    EXPECT_EQ((*info)["update_reason"], *c.reason) << c.record.dump();
    EXPECT_EQ((*info)["size"], c.size);
    // The records carry neither a changelog nor a file address, so the fallback text and a null
    // stand in their places.
    EXPECT_EQ((*info)["changelog"], "Brak informacji");
    EXPECT_EQ((*info)["download_url"], nullptr);
  }
  EXPECT_FALSE(checker().check_game_updates("nieznana", "1.0")) << "unknown to the catalogue";
}

TEST_F(GameUpdateCheckerTest, AGameInstalledBeforeSizesWereRecordedIsMeasuredNotFlagged) {
  install("g1", "1.0", 2 * 1024 * 1024);
  add_game({{"id", "g1"}, {"name", "Gra"}, {"version", "1.0"}, {"size_mb", 2.0}});

  // With no recorded size there is nothing to compare, so this check measures the folder and
  // stores the result: 2 * 1024 * 1024 bytes, or 2 MB.
  const auto info = checker().check_game_updates("g1", "1.0");
  ASSERT_TRUE(info);
  EXPECT_FALSE(update_info::has_update(*info));
  const auto recorded = sizes_.get_game_size("g1");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->size_bytes, 2u * 1024 * 1024);
  EXPECT_EQ(recorded->install_path, (paths_.games_dir / "g1").string());

  // The recorded size now stands: a server size far from it is a change.
  catalogue_["g1"] = std::make_shared<const GameRecord>(
      GameRecord::normalised({{"id", "g1"}, {"version", "1.0"}, {"size_mb", 3.0}}));
  // From 2 to 3 MB is a difference of a single MB but 50 %, so the percentage limit alone brings
  // the update.
  EXPECT_EQ((*checker().check_game_updates("g1", "1.0"))["update_reason"], "Zmieniony rozmiar gry");
}

TEST_F(GameUpdateCheckerTest, AllInstalledGamesWithProgressAndOneRunAtATime) {
  install("g1", "1.0", 1024);
  install("g2", "2.0", 1024);
  // Installed but absent from the catalogue: it counts in the progress total of 3 and adds no
  // update.
  install("nieznana", "1.0", 1024);
  add_game({{"id", "g1"}, {"version", "1.1"}});
  add_game({{"id", "g2"}, {"version", "2.0"}});

  std::vector<std::string> seen;
  std::vector<update_info::Record> overlapping;
  const auto updates = checker().check_all_installed_games(
      [&](int current, int total, const std::string& game_id) {
        seen.push_back(std::to_string(current) + "/" + std::to_string(total) + " " + game_id);
        EXPECT_TRUE(checker().is_checking());
        // A second run while this one is in progress answers nothing at once.
        overlapping = checker().check_all_installed_games();
        EXPECT_TRUE(overlapping.empty());
      });
  EXPECT_EQ(seen, (std::vector<std::string>{"1/3 g1", "2/3 g2", "3/3 nieznana"}));
  // Only "g1" has a newer version, 1.1 against 1.0. The catalogue records carry no size, so size
  // plays no part.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(update_info::game_id(updates.front()), "g1");
  EXPECT_FALSE(checker().is_checking());
  EXPECT_EQ(checker().check_all_installed_games().size(), 1u) << "the mark is cleared";
}

}  // namespace
}  // namespace zorvex
