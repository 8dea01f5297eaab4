/*
 * Checks how chat timestamps are displayed, how records are sorted by time and how message ids are
 * built. Stamps without a zone count as local time, so the fixture pins the zone to Warsaw for
 * each test.
 */
#include "social/chat_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace zorvex::chat {
namespace {

// Runs the test body in a fixed zone, so that local times are known.
class ChatMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) saved_ = zone;
    setenv("TZ", "Europe/Warsaw", 1);
    // Changing TZ is not enough: tzset makes the C library take the new zone over.
    tzset();
  }
  void TearDown() override {
    // An empty saved_ stands for a TZ that was not set before.
    if (saved_.empty()) unsetenv("TZ");
    else setenv("TZ", saved_.c_str(), 1);
    tzset();
  }

 private:
  std::string saved_;
};

TEST_F(ChatMessagesTest, DisplaysTimesWithZoneLocallyAndOthersAsWritten) {
  // With an offset the stamp goes through UTC: 18:04 at +02:00 is 16:04 UTC, shown as 17:04 in
  // Warsaw.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-03-01T18:04:05Z", "01.03.2026 19:04"},  // CET is UTC+1 in March
      {"2026-03-01T18:04:05+02:00", "01.03.2026 17:04"},
      {"2026-07-01T23:30:00Z", "02.07.2026 01:30"},  // summer time, across midnight
      {"2026-03-01T18:04:05", "01.03.2026 18:04"},
      {"2026-03-01 18:04:05.123456", "01.03.2026 18:04"},
      {"2026-03-01", "01.03.2026 00:00"},
      {"", "Brak daty"},
      {"wczoraj", "wczoraj"},
      {"za tydzień o ósmej rano", "za tydzień o ósm"},  // 16 characters, not bytes
  };
  for (const auto& [stamp, shown] : cases) EXPECT_EQ(display_timestamp(stamp), shown) << stamp;
}

TEST_F(ChatMessagesTest, SortsByInstantAndPutsUnreadableStampsFirst) {
  std::vector<Json> records = {
      {{"content", "c"}, {"timestamp", "2026-03-01T18:30:00"}},        // 17:30 UTC
      {{"content", "a"}, {"timestamp", "2026-03-01T17:00:00Z"}},       // 17:00 UTC
      {{"content", "x"}, {"timestamp", "wczoraj"}},
      {{"content", "b"}, {"timestamp", "2026-03-01T19:10:00+02:00"}},  // 17:10 UTC
      {{"content", "w"}},
  };
  sort_by_time(records);
  std::string order;
  for (const auto& record : records) order += record["content"].get<std::string>();
  // The missing stamp "w" comes before the unreadable "x" although it was added later, so the two
  // are not merely left in input order.
  EXPECT_EQ(order, "wxabc");
}

TEST_F(ChatMessagesTest, IdsTellMessagesApartByTheirThreeFields) {
  const Json one = {{"sender", "ala"}, {"content", "hej"}, {"timestamp", "2026-03-01T18:04:05"}};
  Json same = one;
  same["extra"] = 1;
  Json other_text = one;
  other_text["content"] = "hej!";
  EXPECT_EQ(direct_message_id(one), direct_message_id(same));
  EXPECT_NE(direct_message_id(one), direct_message_id(other_text));
  EXPECT_EQ(group_message_id(one), "ala_hej_2026-03-01T18:04:05");
  EXPECT_EQ(group_message_id(Json{{"content", "x"}}), "Unknown_x_");
  // A null sender becomes empty text, unlike a missing one, which becomes "Unknown"; the number 5
  // is written out as text.
  EXPECT_EQ(group_message_id(Json{{"sender", nullptr}, {"content", "x"}, {"timestamp", 5}}), "_x_5");
}

}  // namespace
}  // namespace zorvex::chat
