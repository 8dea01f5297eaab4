/*
 * Pins down the small pure functions around a download: the remaining time and status texts, the
 * pacing of progress reports, and the checks on archive entry names and game ids. Most of it is
 * tables of input and expected output; only the meter keeps state, between its arrivals.
 */
#include "install/entry_name.h"
#include "install/game_id.h"
#include "install/transfer_meter.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

using namespace std::chrono_literals;

TEST(EtaText, ReadsAsSecondsMinutesOrHours) {
  // Fractions are cut, not rounded, so 59.9 stays "59s". From an hour on the seconds are left out:
  // 3725 s is 1h 2m 5s and reads "1h 2m". Negative times count as 0.
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0s"},           {59.9, "59s"},   {60, "1m 0s"},   {75.4, "1m 15s"},
      {3599.9, "59m 59s"}, {3600, "1h 0m"}, {3725, "1h 2m"}, {-3, "0s"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(eta_text(seconds), text) << seconds;
}

TEST(TransferReport, StatusForKnownAndUnknownTotals) {
  constexpr std::int64_t MIB = 1048576;
  struct Case {
    std::int64_t downloaded, total, resume_pos;
    double elapsed;
    int progress;
    std::string status;
  };
  const std::vector<Case> cases = {
      {50 * MIB, 100 * MIB, 0, 25, 50, "50% • 2.0 MB/s • ETA: 25s"},
      // Speed counts only this transfer's bytes, not the resumed part.
      {60 * MIB, 100 * MIB, 40 * MIB, 10, 60, "60% • 2.0 MB/s • ETA: 20s"},
      {1, 3, 0, 0, 33, "33% • 0.0 MB/s • ETA: ???"},
      {120 * MIB, 100 * MIB, 0, 1, 100, "100% • 120.0 MB/s • ETA: 0s"},
      {120 * MIB, 0, 0, 5, -1, "Pobrano 120 MB"},
  };
  for (const Case& c : cases) {
    const ProgressReport report = transfer_report(c.downloaded, c.total, c.resume_pos, c.elapsed);
    EXPECT_EQ(report.progress, c.progress) << c.status;
    EXPECT_EQ(report.status, c.status);
  }
}

TEST(TransferMeter, ReportsTheFirstPieceThenAtMostTwiceASecond) {
  testing::ManualClock clock;
  // Arguments after the clock are the report interval, the total and the resume position, so 300
  // of 1000 bytes later reads as 30 percent.
  TransferMeter meter(clock, 500ms, 1000, 0);
  EXPECT_TRUE(meter.after_arrival(100));
  clock.advance(499ms);
  EXPECT_FALSE(meter.after_arrival(200));
  // Reaches 500 ms since the first report; the refused arrival at 499 ms did not restart the
  // interval.
  clock.advance(1ms);
  const auto report = meter.after_arrival(300);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->progress, 30);
}

TEST(EntryName, StaysInsideTheFolder) {
  // A ".." part is dropped, not resolved, so "data/./maps/../level1.bin" keeps "maps". A name with
  // nothing left becomes empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"../../evil.dll", "evil.dll"},
      {"/etc/passwd", "etc/passwd"},
      {"C:\\Windows\\evil.dll", "Windows/evil.dll"},
      {"c:/x.txt", "x.txt"},
      {"data/./maps/../level1.bin", "data/maps/level1.bin"},
      {"bin\\game.exe", "bin/game.exe"},
      {"assets/", "assets"},
      {"../..", ""},
      {"game.exe", "game.exe"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(sanitized_entry_name(name), expected) << name;
}

TEST(GameId, OnlyAPlainFileNameServes) {
  for (const std::string id : {"witcher", "7", "gra-2.0", "ąę"})
    EXPECT_TRUE(is_plain_file_name(id)) << id;
  using namespace std::string_literals;
  // The s suffix keeps the full length, so "a\0b" reaches the check as three characters instead of
  // ending at the null.
  for (const std::string& id : {""s, "."s, ".."s, "a/b"s, "..\\x"s, "c:"s, "a\0b"s})
    EXPECT_FALSE(is_plain_file_name(id)) << id;
}

}  // namespace
}  // namespace zorvex
