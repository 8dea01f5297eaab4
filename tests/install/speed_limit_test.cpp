/*
 * Checks the transfer throttle and the setting that feeds it. The throttle runs on a ManualClock,
 * so nothing really waits: take() asks the clock to sleep and the tests add up the recorded
 * sleeps. The setting tests cover parsing of typed text, its display form and the round trip
 * through the database.
 */
#include "install/speed_limit.h"
#include "install/speed_limit_setting.h"

#include "storage/database.h"
#include "support/console_capture.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace zorvex {
namespace {

using namespace std::chrono_literals;

std::chrono::milliseconds slept(const testing::ManualClock& clock) {
  const auto sleeps = clock.sleeps();
  return std::accumulate(sleeps.begin(), sleeps.end(), 0ms);
}

const auto never = [] { return false; };

// Three transfers taking turns share one budget: together they need as long as one of them
// alone would for all their bytes.
TEST(SpeedLimit, TransfersTogetherKeepToTheLimit) {
  testing::ManualClock clock;
  SpeedLimit limit(clock);
  limit.set_bytes_per_second(BYTES_PER_MB);
  for (int piece = 0; piece < 300; ++piece) limit.take(16384, never);  // 3 × 100 pieces, 4.7 MiB
  // 300 pieces of 16384 bytes are 4915200 bytes, 4.6875 s at this rate, which the cast cuts to
  // 4687 ms.
  const auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double>(300 * 16384 / BYTES_PER_MB));
  EXPECT_LE(slept(clock), expected);
  // The total may fall short by up to SMALLEST_WAIT, because no single sleep may be shorter than
  // that and a smaller remainder at the end stays unslept.
  EXPECT_GE(slept(clock), expected - SpeedLimit::SMALLEST_WAIT);
  for (const auto wait : clock.sleeps()) EXPECT_GE(wait, SpeedLimit::SMALLEST_WAIT);
}

TEST(SpeedLimit, OffByDefaultAndChangesHoldFromTheNextBytes) {
  testing::ManualClock clock;
  SpeedLimit limit(clock);
  limit.take(100 * 1048576, never);
  EXPECT_TRUE(clock.sleeps().empty());

  limit.set_bytes_per_second(2 * BYTES_PER_MB);
  limit.take(1048576, never);
  EXPECT_EQ(slept(clock), 500ms);
  limit.set_bytes_per_second(4 * BYTES_PER_MB);  // raised while bytes are owed
  limit.take(1048576, never);
  // The second MiB costs 250 ms at the doubled rate, on top of the 500 ms already slept.
  EXPECT_EQ(slept(clock), 750ms);
  limit.set_bytes_per_second(0);
  limit.take(1048576, never);
  EXPECT_EQ(slept(clock), 750ms);
}

TEST(SpeedLimit, IdleTimeEarnsNoBurstAndAStopEndsTheWait) {
  testing::ManualClock clock;
  SpeedLimit limit(clock);
  limit.set_bytes_per_second(BYTES_PER_MB);
  // If idle time were saved up, these ten seconds would pay for 10 MiB and the next take would not
  // sleep at all.
  clock.advance(10s);
  limit.take(1048576, never);
  EXPECT_EQ(slept(clock), 1000ms);
  limit.take(1048576, [] { return true; });  // a cancel or pause does not wait out the limit
  EXPECT_EQ(slept(clock), 1000ms);
}

TEST(SpeedLimitSetting, ReadsWhatAUserTypesAndRefusesTheRest) {
  struct Case {
    std::string_view text;
    std::optional<double> limit;
  };
  // Comma and point both work as the decimal sign, outer spaces are ignored and an empty text
  // means 0, no limit. The upper bound 10000 is itself allowed. Trailing text such as "5 MB"
  // refuses the whole input, and "1e400" is refused because it does not fit a double.
  for (const Case& c : std::vector<Case>{{"5", 5.0},
                                         {" 2,5 ", 2.5},
                                         {"2.5", 2.5},
                                         {"", 0.0},
                                         {"0", 0.0},
                                         {"10000", 10000.0},
                                         {"10000,1", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"5 MB", std::nullopt},
                                         {"nan", std::nullopt},
                                         {"inf", std::nullopt},
                                         {"1e400", std::nullopt}}) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(parse_speed_limit(c.text), c.limit);
  }
  EXPECT_EQ(speed_limit_text(2.5), "2,5");
  EXPECT_EQ(speed_limit_text(0), "0");
}

TEST(SpeedLimitSetting, IsStoredAndAnUnreadableValueMeansNoLimit) {
  testing::TempDir dir;
  const auto db_path = dir / "launcher.db";
  Database db(db_path);
  EXPECT_EQ(stored_speed_limit_mb(db_path), 0.0) << "off by default";
  ASSERT_TRUE(store_speed_limit_mb(db, 2.5));
  EXPECT_EQ(stored_speed_limit_mb(db_path), 2.5);
  // Written past store_speed_limit_mb, which takes a number and so could not produce this text.
  db.set_setting(SPEED_LIMIT_SETTING, "szybko");
  testing::ConsoleCapture console;
  EXPECT_EQ(stored_speed_limit_mb(db_path), 0.0);
  EXPECT_TRUE(console.contains("⚠️ Nieczytelny limit prędkości pobierania \"szybko\" - bez limitu"));
}

}  // namespace
}  // namespace zorvex
