/*
 * Runs Database against a real SQLite file made for each test and checks what its methods store,
 * with raw SQL through _execute where no method shows it. Tests that depend on time pass a manual
 * clock, so time stamps can be compared exactly and rows get a known order. Expected lists and
 * defaults are written out in full, so a change to the schema or to a default has to be repeated
 * here.
 */
#include "core/time_text.h"
#include "database_fixture.h"
#include "storage/database.h"
#include "support/manual_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAre;

using DatabaseTest = testing::DatabaseTest;

TEST_F(DatabaseTest, SchemaAndDefaultsAreCreatedOnceAndUserChoicesSurvive) {
  { Database first(db_path); }
  // The second opening runs the same set-up on a file that already has tables and defaults; it
  // must neither fail nor add rows.
  Database db(db_path);

  std::vector<std::string> objects;
  for (const DbRow& row :
       db._execute("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'").rows)
    objects.push_back(row.text("name"));
  // The order counts too: the tables come first in the order they were created, then the indexes.
  EXPECT_THAT(objects,
              ElementsAre("settings", "installed_games", "game_notes", "game_favorites",
                          "game_playtime", "game_tags", "notifications", "new_games_log",
                          "polling_state", "notified_messages", "notified_invites", "idx_installed",
                          "idx_fav", "idx_notif_type", "idx_notified_msgs"));

  std::map<std::string, std::string> settings;
  for (const DbRow& row : db._execute("SELECT key, value FROM settings").rows)
    EXPECT_TRUE(settings.emplace(row.text("key"), row.text("value")).second) << row.text("key");
  const std::map<std::string, std::string> defaults = {
      {"discord_rpc", "1"},         {"theme", "dark"},         {"auto_start", "0"},
      {"notifications", "1"},       {"compact_mode", "0"},     {"show_fps", "0"},
      {"auto_update", "1"},         {"cloud_sync", "1"},       {"http_notifications", "1"},
      {"sound_notifications", "1"}, {"polling_interval", "5"}, {"sound_enabled", "1"},
      {"show_greeting", "1"},
  };
  EXPECT_EQ(settings, defaults);

  db.set_setting("show_greeting", "0");
  // Opening again must fill in only the defaults that are missing; overwriting would bring
  // show_greeting back to 1.
  Database after_restart(db_path);
  EXPECT_EQ(after_restart.get_setting("show_greeting"), "0");
}

TEST_F(DatabaseTest, KeyValueReadsTellMissingFromStoredEmpty) {
  Database db(db_path);
  EXPECT_EQ(db.get_setting("weather_city"), "");
  EXPECT_EQ(db.get_setting("background_animation", "1"), "1");
  db.set_setting("auth_token", "");
  // A stored empty text wins over the caller's default; the default is for keys that have no row.
  EXPECT_EQ(db.get_setting("auth_token", "unused"), "");
  db.set_setting("weather_city", "Kraków");
  EXPECT_EQ(db.get_setting("weather_city"), "Kraków");

  EXPECT_EQ(db.get_polling_state("last_check", "{}"), "{}");
  db.set_polling_state("last_check", R"({"x": 1})");
  // Writing an existing key replaces its value, so the read below sees only the second text.
  db.set_polling_state("last_check", R"({"x": 2})");
  EXPECT_EQ(db.get_polling_state("last_check", "{}"), R"({"x": 2})");
}

TEST_F(DatabaseTest, InstalledGameAndNote) {
  testing::ManualClock clock;
  Database db(db_path, clock);
  EXPECT_FALSE(db.get_installed_game("g1"));
  EXPECT_EQ(db.get_game_note("g1"), "");

  db.save_installed_game("g1", "/home/u/ZorvexLauncher/Games/g1", "1.0");
  // Set by raw SQL so that the reinstall below has a last_played value to forget.
  db._execute("UPDATE installed_games SET last_played = ? WHERE game_id = ?",
              {iso_local(clock.now()), std::string("g1")}, true);
  // Without this check the later one would also pass if the update had matched no row.
  ASSERT_TRUE(db.get_installed_game("g1")->last_played);

  // Moves the time on so that installed_at shows the second save and not the first.
  clock.advance(1h);
  db.save_installed_game("g1", "/home/u/ZorvexLauncher/Games/g1", "1.1");
  const auto game = db.get_installed_game("g1");
  ASSERT_TRUE(game);
  EXPECT_EQ(game->install_path, "/home/u/ZorvexLauncher/Games/g1");
  EXPECT_EQ(game->version, "1.1");
  EXPECT_EQ(game->installed_at, iso_local(clock.now()));
  EXPECT_FALSE(game->last_played);  // a reinstall forgets when it was last played

  db.remove_installed_game("g1");
  EXPECT_FALSE(db.get_installed_game("g1"));

  db.save_game_note("g1", "Boss na poziomie 3: użyj łuku");
  db.save_game_note("g1", "Ukończona");
  EXPECT_EQ(db.get_game_note("g1"), "Ukończona");
}

TEST_F(DatabaseTest, FavouritesToggleAndListNewestFirst) {
  testing::ManualClock clock;
  Database db(db_path, clock);
  // The return value is the new state: true once the game is a favourite, false once it no longer
  // is.
  EXPECT_TRUE(db.toggle_favorite("g1"));
  EXPECT_TRUE(db.is_favorite("g1"));
  EXPECT_FALSE(db.toggle_favorite("g1"));
  EXPECT_FALSE(db.is_favorite("g1"));

  for (const char* id : {"g1", "g2", "g3"}) {
    db.toggle_favorite(id);
    // Gives each favourite its own time stamp, a second apart, so the order does not rest on how
    // ties are broken.
    clock.advance(1s);
  }
  EXPECT_THAT(db.get_favorites(), ElementsAre("g3", "g2", "g1"));
}

TEST_F(DatabaseTest, PlaytimeAddsUpAcrossSessionsAndThreads) {
  testing::ManualClock clock;
  Database db(db_path, clock);
  EXPECT_EQ(db.get_playtime("g1"), 0);
  db.add_playtime("g1", 5);
  clock.advance(1h);
  db.add_playtime("g1", 7);
  EXPECT_EQ(db.get_playtime("g1"), 12);
  // The second session an hour later also has to move the time stamp, not just add its minutes.
  EXPECT_EQ(db._execute("SELECT last_session_start FROM game_playtime")
                .rows.front()
                .text("last_session_start"),
            iso_local(clock.now()));

  // Sessions ending together on several threads lose no minutes.
  std::vector<std::thread> threads;
  // Four threads add 25 minutes each, so 100 in all. If reading the total and writing it back were
  // separate steps, two threads could start from the same value and one addition would be lost.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) db.add_playtime("g2", 1);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(db.get_playtime("g2"), 100);
}

TEST_F(DatabaseTest, TagsAreStoredInLowerCase) {
  Database db(db_path);
  db.add_game_tag("g1", "RPG");
  db.add_game_tag("g1", "rpg");
  // Needs lower-casing that knows Polish letters; SQLite's built-in lower() changes only ASCII.
  db.add_game_tag("g1", "ŁAMIGŁÓWKA");
  // RPG and rpg fold to the same tag and are kept once.
  EXPECT_THAT(db.get_game_tags("g1"), UnorderedElementsAre("rpg", "łamigłówka"));
  db.remove_game_tag("g1", "rpg");
  // Removal folds its argument in the same way, so a different mix of cases still finds the stored
  // tag.
  db.remove_game_tag("g1", "Łamigłówka");
  EXPECT_THAT(db.get_game_tags("g1"), IsEmpty());
}

TEST_F(DatabaseTest, UnreadNotificationsNewestFiftyAndCounts) {
  testing::ManualClock clock;
  Database db(db_path, clock);
  std::vector<std::int64_t> ids;
  for (int i = 1; i <= 60; ++i) {
    // Odd numbers are invites and even ones messages, so the 60 rows hold 30 of each.
    ids.push_back(db.add_notification(i % 2 ? "friend_invite" : "new_message",
                                      "Powiadomienie " + std::to_string(i), "treść"));
    clock.advance(1s);
  }
  const auto unread = db.get_unread_notifications();
  ASSERT_EQ(unread.size(), 50u);
  EXPECT_EQ(unread.front().title, "Powiadomienie 60");
  // Fifty rows from number 60 downwards end at 11; the ten oldest are left out of the list.
  EXPECT_EQ(unread.back().title, "Powiadomienie 11");
  // The count is not cut at fifty as the list is.
  EXPECT_EQ(db.get_notification_count(), 60);

  const auto invites = db.get_unread_notifications("friend_invite");
  EXPECT_EQ(invites.size(), 30u);
  for (const auto& row : invites) EXPECT_EQ(row.type, "friend_invite");
  EXPECT_EQ(db.get_notification_count("friend_invite"), 30);
  EXPECT_EQ(db.get_notification_count("game_update"), 0);

  // The last id belongs to number 60, so number 59 moves to the front of the unread list.
  db.mark_notification_read(ids.back());
  EXPECT_EQ(db.get_notification_count(), 59);
  EXPECT_EQ(db.get_unread_notifications().front().title, "Powiadomienie 59");
  db.mark_all_notifications_read();
  EXPECT_EQ(db.get_notification_count(), 0);
  EXPECT_THAT(db.get_unread_notifications(), IsEmpty());
}

TEST_F(DatabaseTest, NotificationDataIsJsonTextOrNull) {
  testing::ManualClock clock;  // standing still: every row gets the same time stamp
  Database db(db_path, clock);
  db.add_notification("game_update", "a", "m");
  db.add_notification("game_update", "b", "m", nlohmann::json::object());
  db.add_notification("game_update", "c", "m", {{"game_id", "g1"}, {"version", "2.0"}});

  const auto rows = db.get_unread_notifications();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].title, "c");  // equal time stamps: the later row first
  ASSERT_TRUE(rows[0].data);
  EXPECT_EQ(nlohmann::json::parse(*rows[0].data),
            nlohmann::json({{"game_id", "g1"}, {"version", "2.0"}}));
  // Row b was given an empty object, which is stored as null, just like row a that was given no
  // data.
  EXPECT_FALSE(rows[1].data);
  EXPECT_FALSE(rows[2].data);
  EXPECT_EQ(rows[0].created_at, iso_local(clock.now()));
  EXPECT_FALSE(rows[0].is_read);
}

TEST_F(DatabaseTest, NotifiedBookkeeping) {
  Database db(db_path);
  EXPECT_FALSE(db.is_new_game_notified("g1"));
  db.mark_new_game_notified("g1");
  // Marking twice must be harmless: the second call meets an existing row and may not throw.
  db.mark_new_game_notified("g1");
  EXPECT_TRUE(db.is_new_game_notified("g1"));
  // Left to the column default: SQLite's UTC text.
  EXPECT_THAT(db._execute("SELECT notified_at FROM new_games_log").rows.front().text("notified_at"),
              MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));

  db.mark_message_notified("chat_message", "anna:42");
  db.mark_message_notified("chat_message", "anna:42");
  EXPECT_TRUE(db.is_message_notified("chat_message", "anna:42"));
  // The type is part of the key, so the same id under another type has not been notified yet.
  EXPECT_FALSE(db.is_message_notified("new_game", "anna:42"));

  db.mark_invite_notified("anna");
  db.mark_invite_notified("anna");
  EXPECT_TRUE(db.is_invite_notified("anna"));
  // Names are matched exactly here, case included, unlike game tags.
  EXPECT_FALSE(db.is_invite_notified("Anna"));
}

TEST_F(DatabaseTest, CleanupComparesTimeStampTexts) {
  // Nine days rather than eight: a local date can lag or lead the UTC cut-off by one.
  testing::ManualClock clock(std::chrono::system_clock::now() - 24h * 9);
  Database db(db_path, clock);
  db.mark_message_notified("chat_message", "nine_days");
  // The advances of 3 and 6 days use up the 9 the clock started behind, so the rows date from nine
  // days ago, six days ago and now.
  clock.advance(24h * 3);
  db.mark_message_notified("chat_message", "six_days");
  clock.advance(24h * 6);
  db.mark_message_notified("chat_message", "today");
  // On the cut-off's date but written with "T": later in text than the cut-off, so kept.
  db._execute(
      "INSERT INTO notified_messages (notification_type, unique_key, created_at) "
      "VALUES ('chat_message', 'cutoff_date', date('now', '-7 days') || 'T00:00:00')",
      {}, true);

  // For cutoff_date the dates are equal, so the eleventh character decides: T sorts after a space
  // and after the end of a text, which makes the row count as newer whatever the hour.
  db.cleanup_old_notified();
  EXPECT_FALSE(db.is_message_notified("chat_message", "nine_days"));
  for (const char* kept : {"six_days", "today", "cutoff_date"})
    EXPECT_TRUE(db.is_message_notified("chat_message", kept)) << kept;
}

}  // namespace
}  // namespace zorvex
