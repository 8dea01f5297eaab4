/*
 * Checks how the polling interval is read from its setting, grows after repeated failures and
 * shrinks back after successes.
 */
#include "social/poll_interval.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvex {
namespace {

using std::chrono::seconds;

TEST(PollInterval, TheSettingIsClampedAndUnreadableTextGivesTheDefault) {
  // Numbers are held between 30 and 120, even one too long for an integer, and spaces or a plus
  // sign are accepted. Text that is not a whole number, such as "6.0", gives 45.
  const std::pair<std::optional<std::string_view>, int> cases[] = {
      {"5", 30},   {"abc", 45}, {"500", 120},  {"60", 60},  {" 90 ", 90},
      {"+40", 40}, {"-5", 30},  {"6.0", 45},   {"", 45},    {std::nullopt, 45},
      {"99999999999999999999999", 120},
  };
  for (const auto& [text, interval] : cases)
    EXPECT_EQ(PollInterval::from_setting(text), seconds(interval)) << text.value_or("(brak)");
}

TEST(PollInterval, BacksOffFromTheThirdFailureAndRecoversByFiveSeconds) {
  PollInterval interval(seconds(30));
  std::vector<long> seen;
  std::vector<bool> grew;
  for (int i = 0; i < 5; ++i) {
    // failed() returns true only when the interval grew, so the fifth failure, already at 120,
    // gives false.
    grew.push_back(interval.failed());
    seen.push_back(interval.current().count());
  }
  EXPECT_EQ(seen, (std::vector<long>{30, 30, 60, 120, 120}));
  EXPECT_EQ(grew, (std::vector<bool>{false, false, true, true, false}));
  EXPECT_EQ(interval.failures(), 5);

  seen.clear();
  for (int i = 0; i < 20; ++i) {
    interval.succeeded();
    seen.push_back(interval.current().count());
  }
  EXPECT_EQ(seen.front(), 115);
  // The eighteenth success reaches the setting: 115 - 17 * 5 = 30.
  EXPECT_EQ(seen[17], 30);
  EXPECT_EQ(seen.back(), 30) << "never below the setting";
  EXPECT_EQ(interval.failures(), 0);

  // A success in between starts the count of failures again.
  interval.failed();
  interval.failed();
  interval.succeeded();
  interval.failed();
  interval.failed();
  // Four failures in all, but never three in a row, so the interval has not grown.
  EXPECT_EQ(interval.current(), seconds(30));
}

}  // namespace
}  // namespace zorvex
