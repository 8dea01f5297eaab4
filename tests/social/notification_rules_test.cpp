/*
 * Checks the rules that decide what deserves a notice, without a server, database or clock: the
 * current time is passed in. Selection filters one friend's messages and returns the new last seen
 * time, grouping chooses between toasts and a window, and the waiting checks compare with unread
 * rows to prevent duplicates.
 */
#include "social/notification_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace zorvex::notification_rules {
namespace {

using namespace std::chrono_literals;

class NotificationRulesTest : public ::testing::Test {
 protected:
  // The server writes local time without a zone or UTC with one; both name instants.
  static Json message(std::string sender, std::string content, SystemTime at, bool utc = false) {
    return {{"sender", std::move(sender)}, {"content", std::move(content)},
            {"timestamp", utc ? iso_utc(at) : iso_local(at)}};
  }
  static std::vector<std::string> contents(const FriendMessages& found) {
    std::vector<std::string> texts;
    for (const auto& notice : found.selected) texts.push_back(notice.content);
    return texts;
  }

  // Whole seconds, so that a time written into a message and read back equals the one the test
  // calculates with.
  const SystemTime now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
};

TEST_F(NotificationRulesTest, OnlyNewRecentUnnotifiedMessagesOfTheFriendAreSelected) {
  // The first five fall out in turn: too old, the user's own, empty, without a readable time,
  // already known. The last two are selected, and a time in the future is no obstacle.
  const std::vector<Json> records = {
      message("ola", "stara", now - 3h),
      message("ala", "moja", now - 1min),
      message("ola", "", now - 1min),
      {{"sender", "ola"}, {"content", "bez daty"}, {"timestamp", "wczoraj"}},
      message("ola", "już znana", now - 5min),
      message("ola", "nowa w UTC", now - 10min, true),
      message("ola", "z przyszłości", now + 1h),
  };
  const std::string known = message_key("ola", "już znana", now - 5min);
  const auto found = select_new_messages(
      "ola", records, "ala", 0, [&](const std::string& key) { return key == known; }, now);
  EXPECT_EQ(contents(found), (std::vector<std::string>{"nowa w UTC", "z przyszłości"}));
  EXPECT_EQ(found.last_seen, epoch_seconds(now + 1h)) << "every readable message moves it";
  EXPECT_EQ(found.selected[0].from, "ola");
  // The key depends on the instant, not on its spelling: the message came in UTC, yet its key
  // matches one made from the time itself.
  EXPECT_EQ(found.selected[0].key, message_key("ola", "nowa w UTC", now - 10min));
}

TEST_F(NotificationRulesTest, AnOldMessageSeenFirstRaisesNothingButMovesLastSeen) {
  // With last seen at 0 only the age limit can reject the message, which shows that three hours is
  // over it.
  const auto found = select_new_messages("ola", {message("ola", "dawno", now - 3h)}, "ala", 0, {}, now);
  EXPECT_TRUE(found.selected.empty());
  EXPECT_EQ(found.last_seen, epoch_seconds(now - 3h));

  // Nothing newer than last seen comes again, and last seen never moves back.
  const auto again = select_new_messages("ola", {message("ola", "hej", now - 10min)}, "ala",
                                         epoch_seconds(now), {}, now);
  // Ten minutes is recent enough, but the message is older than last seen, and that alone rules it
  // out.
  EXPECT_TRUE(again.selected.empty());
  EXPECT_EQ(again.last_seen, epoch_seconds(now));
}

TEST_F(NotificationRulesTest, GroupingThresholds) {
  struct Case {
    std::size_t friends;
    std::size_t messages;
    bool grouped;
  };
  // Three friends are enough with a single message each. Two friends need more than four messages,
  // and one friend with five is still not grouped.
  for (const Case c : {Case{3, 3, true}, Case{2, 6, true}, Case{2, 4, false}, Case{1, 5, false}})
    EXPECT_EQ(show_grouped(c.friends, c.messages), c.grouped) << c.friends << " " << c.messages;
}

TEST_F(NotificationRulesTest, AWaitingNotificationMatchesOnlyExactly) {
  const std::vector<NotificationRow> unread = {
      {.id = 1, .type = "friend_invite", .title = "", .message = invite_message("anna"),
       .is_read = false, .created_at = "", .data = std::nullopt},
      {.id = 2, .type = "new_game", .title = "", .message = new_game_message("Doom 2"),
       .is_read = false, .created_at = "", .data = R"({"gameId": "g7", "gameName": "Doom 2"})"},
  };
  EXPECT_TRUE(invite_waiting(unread, "anna"));
  EXPECT_FALSE(invite_waiting(unread, "ann"));
  EXPECT_FALSE(invite_waiting(unread, "an"));
  // Either match is enough: g9 is found by the exact text with the name, g7 by the id in the row's
  // data despite another name. "Doom" is only part of "Doom 2" and matches neither way.
  EXPECT_TRUE(new_game_waiting(unread, "g9", "Doom 2"));
  EXPECT_TRUE(new_game_waiting(unread, "g7", "Doom II"));
  EXPECT_FALSE(new_game_waiting(unread, "g8", "Doom"));
}

}  // namespace
}  // namespace zorvex::notification_rules
