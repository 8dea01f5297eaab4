/*
 * Runs SysBicRegistry against a real JSON file in a temporary folder and judges it by reading that
 * file back. Two writers share the file, the installer through record_game and the updater through
 * merge_keys, and neither may lose the other's keys; repair brings the file into shape at
 * start-up. A test may overwrite the file between calls, and the next call works from what is
 * there then.
 */
#include "install/sys_bic_registry.h"

#include "install/zip_fixture.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace zorvex {
namespace {

using nlohmann::ordered_json;
using testing::read_file;
using testing::write_file;

const ordered_json UPDATER_KEYS = {{"file_size_bytes", 123456},
                                   {"last_check", "2025-03-01T14:05:09"},
                                   {"file_url", "https://127.0.0.1/Zorvexlauncher.exe"}};

// The size is the only value besides the id that tests vary; the fixed time has microseconds,
// unlike the times passed to record_game.
InstalledGameEntry entry(std::string id, double size_mb) {
  return {id,    "Gra " + id, "/home/u/ZorvexLauncher/Games/" + id,
          "1.2", size_mb,     "2025-03-01T14:05:09.123456"};
}

class SysBicRegistryTest : public ::testing::Test {
 protected:
  ordered_json stored() const { return ordered_json::parse(read_file(file_)); }

  testing::TempDir home_;
  std::filesystem::path file_ = home_ / "SYS-BIC.json";
  SysBicRegistry registry_{file_};
};

TEST_F(SysBicRegistryTest, StartUpRepair) {
  const ordered_json defaults = SysBicRegistry::defaults();
  ordered_json updater_repaired = UPDATER_KEYS;
  // Assigning key by key appends the defaults after the updater's keys. The order matters, because
  // ordered_json compares objects as ordered lists of pairs.
  for (const auto& [key, value] : defaults.items()) updater_repaired[key] = value;
  const ordered_json complete = {{"games", ordered_json::object()},
                                 {"last_update", "x"},
                                 {"total_games", 0},
                                 {"total_size_mb", 0},
                                 {"extra", 1}};
  struct Case {
    std::optional<std::string> before;  // nothing: no file
    ordered_json after;
  };
  // "[1, 2]" is valid JSON but not an object, so it is replaced like broken text. The complete
  // file comes back unchanged, with its odd last_update and the extra key intact.
  const std::vector<Case> cases = {
      {std::nullopt, defaults},    {"{not json", defaults},
      {"[1, 2]", defaults},        {UPDATER_KEYS.dump(), updater_repaired},
      {complete.dump(), complete},
  };
  const auto now = std::chrono::system_clock::now();
  for (const Case& c : cases) {
    std::filesystem::remove(file_);
    if (c.before) write_file(file_, *c.before);
    ASSERT_TRUE(registry_.repair(now).ok);
    EXPECT_EQ(stored(), c.after) << c.before.value_or("(no file)");
  }
}

TEST_F(SysBicRegistryTest, AnUnreadableFileIsKeptBesideTheFreshOne) {
  const std::string cut_off = R"({"games": {"a": {"game_id": "a")";  // ended mid-write
  const auto when = parse_iso_local("2025-03-01T14:05:09");
  // The second content is nested 30000 levels deep as well as unfinished, so repair must also get
  // through extreme depth.
  for (const std::string& before : {cut_off, std::string(30000, '[')}) {
    // Both rounds use the same time and therefore the same name for the kept copy, so the folder
    // is emptied to keep the first round's copy out of the second.
    std::filesystem::remove_all(home_.path());
    std::filesystem::create_directories(home_.path());
    write_file(file_, before);
    testing::ConsoleCapture console;
    ASSERT_TRUE(registry_.repair(*when).ok);
    EXPECT_EQ(stored(), SysBicRegistry::defaults());
    EXPECT_EQ(read_file(home_ / "SYS-BIC.damaged-20250301-140509.json"), before);
    EXPECT_TRUE(console.contains("⚠️ Nieczytelny plik SYS-BIC.json - zachowano go jako "
                                 "SYS-BIC.damaged-20250301-140509.json, tworzę nowy"));
  }
}

TEST_F(SysBicRegistryTest, InstallationKeepsForeignKeysAndTotals) {
  write_file(file_, UPDATER_KEYS.dump());
  ASSERT_TRUE(registry_.record_game(entry("a", 10.004), "2025-03-02T10:00:00").ok);
  ASSERT_TRUE(registry_.record_game(entry("b", 2.5), "2025-03-02T11:00:00").ok);
  // Recording "a" again replaces its entry: the count stays 2 and the total becomes 1.25 + 2.5 =
  // 3.75, with the earlier 10.004 gone.
  ASSERT_TRUE(registry_.record_game(entry("a", 1.25), "2025-03-02T12:00:00").ok);

  const ordered_json registry = stored();
  for (const auto& [key, value] : UPDATER_KEYS.items()) EXPECT_EQ(registry[key], value) << key;
  EXPECT_EQ(registry["total_games"], 2);
  EXPECT_DOUBLE_EQ(registry["total_size_mb"].get<double>(), 3.75);
  EXPECT_EQ(registry["last_update"], "2025-03-02T12:00:00");
  const ordered_json& game = registry["games"]["a"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : game.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"game_id", "game_name", "install_path", "version",
                                            "size_mb", "installed_at", "last_updated"}));
  // The time given to record_game goes to the top-level last_update, while the game's own two
  // times agree with each other.
  EXPECT_EQ(game["last_updated"], game["installed_at"]);
  // Counts the folder's entries; a default-constructed iterator is the end, so 1 means the
  // registry file alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.path()), {}), 1)
      << "no temporary is left beside the registry";
  EXPECT_NE(read_file(file_).find("\n  \"games\": {"), std::string::npos) << "2-space indentation";
}

TEST_F(SysBicRegistryTest, UpdaterWriteMergesAndStartsFreshOnlyFromNothingReadable) {
  ASSERT_TRUE(registry_.record_game(entry("a", 1), "t").ok);
  ASSERT_TRUE(registry_.merge_keys(UPDATER_KEYS).ok);
  EXPECT_EQ(stored()["games"]["a"]["game_id"], "a");
  EXPECT_EQ(stored()["file_size_bytes"], 123456);

  write_file(file_, "garbage");
  ASSERT_TRUE(registry_.merge_keys(UPDATER_KEYS).ok);
  // Unlike repair, merge_keys adds no defaults when it starts from unreadable content, so the file
  // holds just the updater's keys.
  EXPECT_EQ(stored(), UPDATER_KEYS);
}

TEST_F(SysBicRegistryTest, ConcurrentWritersLoseNothing) {
  ASSERT_TRUE(registry_.repair(std::chrono::system_clock::now()).ok);
  constexpr int GAMES = 40;
  std::thread installer([&] {
    for (int i = 0; i < GAMES; ++i) registry_.record_game(entry(std::to_string(i), 1), "t");
  });
  std::thread updater([&] {
    for (int i = 0; i < GAMES; ++i) {
      ordered_json keys = UPDATER_KEYS;
      keys["file_size_bytes"] = i;
      // A new object for each write means the two threads share only the path, so whatever keeps
      // writers apart must work across objects.
      SysBicRegistry(file_).merge_keys(keys);
    }
  });
  installer.join();
  updater.join();
  const ordered_json registry = stored();
  // A writer that read the file before the other's write and saved after it would drop a game,
  // leaving fewer than 40.
  EXPECT_EQ(registry["games"].size(), GAMES);
  EXPECT_EQ(registry["total_games"], GAMES);
  // One thread writes these values in rising order, so the last one, 39, must survive.
  EXPECT_EQ(registry["file_size_bytes"], GAMES - 1);
}

}  // namespace
}  // namespace zorvex
