/*
 * Checks how GameSizeTracker decides that a game's size has changed and how it keeps its records
 * in a JSON file. A record joins the size in MB given by the caller with a byte count measured
 * from the install folder. The file is written at recording and read when a tracker is
 * constructed, so the tests check it directly or through a second tracker.
 */
#include "updates/game_size_tracker.h"

#include "core/json_file.h"
#include "core/time_text.h"
#include "support/console_capture.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zorvex {
namespace {

using nlohmann::ordered_json;

class GameSizeTrackerTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return home_ / "game_sizes.json"; }

  testing::TempDir home_;
  testing::ManualClock clock_{std::chrono::sys_days{std::chrono::year{2025} / 3 / 1}};
};

TEST_F(GameSizeTrackerTest, SizeRuleWithItsStrictLimits) {
  struct Case {
    double recorded;  // 0: no record at all
    double server;
    bool changed;
  };
  const Case cases[] = {
      {1000, 1040, false},  // 4 %, 40 MiB
      {1000, 1060, true},   // 6 %
      {2000, 2060, true},   // 3 %, but 60 MiB
      {100, 105, false},    // 5 % and 5 MiB: both limits are strict
      {1000, 1049, false},
      {1000, 1051, true},
      {1000, 940, true},    // a shrink counts the same
      // Nothing to compare is never a change: a fresh install or a record the server has no
      // size for must not show an update forever.
      {0, 1200, false},
      {1000, 0, false},
  };
  GameSizeTracker tracker(file(), clock_);
  for (const Case& c : cases) {
    // Cases share one tracker, so the former record must go, or the case without a record would be
    // compared with it.
    tracker.clear();
    if (c.recorded > 0) tracker.save_game_size("g1", "Gra", home_ / "brak", "1.0", c.recorded);
    EXPECT_EQ(tracker.check_size_changed("g1", c.server), c.changed)
        << c.recorded << " -> " << c.server;
  }

  testing::ConsoleCapture console;
  // "brak" is a folder that does not exist; the comparison uses the recorded 1000, not a measured
  // size. The percentage is (1060 - 1000) / 1000.
  tracker.save_game_size("g1", "Gra", home_ / "brak", "1.0", 1000);
  tracker.check_size_changed("g1", 1060);
  EXPECT_TRUE(console.contains("🔄 Wykryto zmianę rozmiaru Gra: 1000MB → 1060MB (6.0%)"));
}

TEST_F(GameSizeTrackerTest, RecordsTheFolderAndKeepsTheFileFormat) {
  std::filesystem::create_directories(home_ / "Games" / "g1" / "data");
  // The temporary streams close at the end of their statements, so the bytes are on disk before
  // the folder is measured.
  std::ofstream(home_ / "Games" / "g1" / "game.exe") << std::string(3000, 'x');
  std::ofstream(home_ / "Games" / "g1" / "data" / "level.dat") << std::string(1000, 'y');
  {
    GameSizeTracker tracker(file(), clock_);
    tracker.save_game_size("g1", "Gwiezdny Kurier", home_ / "Games" / "g1", "1.2", 0.0038);
    tracker.save_game_size("7", "Szachy", home_ / "brak", "3.1", 12.5);
  }
  const JsonRead read = read_json_file(file());
  ASSERT_TRUE(read.ok);
  const ordered_json& first = read.value["g1"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"game_id", "game_name", "install_path", "version",
                                            "size_mb", "size_bytes", "last_check"}));
  // 3000 bytes at the top plus 1000 in the subfolder "data", so the measuring goes down the tree.
  EXPECT_EQ(first["size_bytes"], 4000);
  EXPECT_EQ(first["last_check"], iso_local(clock_.now()));
  EXPECT_EQ(read.value["7"]["size_bytes"], 0) << "a missing folder measures 0";

  testing::ConsoleCapture console;
  // A second tracker has only the file to go by, so these values show what survives a restart.
  GameSizeTracker again(file(), clock_);
  EXPECT_TRUE(console.contains("📁 Załadowano 2 rozmiarów gier"));
  EXPECT_EQ(again.get_local_size_mb("7"), 12.5);
  EXPECT_EQ(again.get_stored_version("g1"), "1.2");
  // An unknown game has fallbacks, version "1.0" and size 0, not an error.
  EXPECT_EQ(again.get_stored_version("nieznana"), "1.0");
  EXPECT_EQ(again.get_local_size_mb("nieznana"), 0);
  ASSERT_EQ(again.get_all_sizes().size(), 2u);
  EXPECT_EQ(again.get_all_sizes().front().game_id, "g1");
}

TEST_F(GameSizeTrackerTest, AnUnreadableFileCountsAsEmptyAndIsReplacedAtTheNextRecording) {
  std::ofstream(file()) << "{ to nie jest JSON";
  testing::ConsoleCapture console;
  GameSizeTracker tracker(file(), clock_);
  EXPECT_TRUE(console.contains("⚠️ Błąd ładowania rozmiarów:"));
  EXPECT_TRUE(console.contains("✅ GameSizeTracker zainicjalizowany (0 gier)"));
  EXPECT_FALSE(tracker.get_game_size("g1"));

  // Recording must work after the failed load and leave a file that parses again.
  tracker.save_game_size("g1", "Gra", home_ / "brak", "1.0", 10);
  EXPECT_TRUE(read_json_file(file()).value.contains("g1"));
}

}  // namespace
}  // namespace zorvex
