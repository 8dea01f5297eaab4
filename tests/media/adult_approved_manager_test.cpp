/*
 * Tests consents that expire after some hours, judged by a server's clock once it has answered and
 * by the local one otherwise. Both clocks come from one ManualClock: "/health" reports its time
 * plus server_ahead_, so advancing it ages consents without waiting. A change of reachable_ or
 * server_ahead_ reaches a manager at its next refresh_server_clock(). Results are read through the
 * manager and from the JSON file in home_, and a second manager over the same folder plays the
 * part of a restart.
 */
#include "core/json_file.h"
#include "core/time_text.h"
#include "media/adult_approved_manager.h"
#include "net/http_client.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/fake_https_server.h"
#include "support/file_text.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace zorvex {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;

// The launcher server's clock: "/health" tells the time of `clock` in UTC while `reachable`.
class ApprovalsTest : public ::testing::Test {
 protected:
  ApprovalsTest() {
    // Makes the client accept the fake server's certificate; this has to come before a manager
    // sends its first request.
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    server_.routes().Get("/health", [this](const httplib::Request&, httplib::Response& res) {
      if (!reachable_) {
        res.status = 503;
        return;
      }
      // Cuts the six characters of "+00:00" off the UTC text and puts "Z" in their place, the
      // other common way to write the same offset.
      const std::string stamp = iso_utc(clock_.now() + server_ahead_.load());
      res.set_content(Json{{"status", "ok"}, {"timestamp", stamp.substr(0, stamp.size() - 6) + "Z"}}.dump(),
                      "application/json");
    });
    server_.start();
  }

  std::unique_ptr<AdultApprovedManager> make() {
    // No sweep of its own: the tests move the clock, ask the server and sweep themselves.
    return std::make_unique<AdultApprovedManager>(AdultApprovedManager::Options{
        .home = home_.path(), .api_url = server_.origin(), .clock = &clock_,
        .check_interval = hours(1), .first_check_delay = hours(1)});
  }

  // Reads the file anew on each call, so a test sees what was saved and not what a manager holds
  // in memory.
  Json file() const { return read_json_file(home_ / AdultApprovedManager::FILE_NAME).value; }

  testing::TempDir home_;
  // On a whole second: the server tells its time in microseconds.
  testing::ManualClock clock_{time_point_cast<seconds>(system_clock::now())};
  testing::FakeHttpsServer server_;
  // Atomic because the request handler reads these two on the server's side while the test body
  // changes them.
  std::atomic<bool> reachable_ = true;
  std::atomic<system_clock::duration> server_ahead_{system_clock::duration::zero()};
};

TEST_F(ApprovalsTest, AnApprovalHoldsFiveHoursAndIsKeptInTheFile) {
  auto approvals = make();
  approvals->refresh_server_clock();
  EXPECT_EQ(approvals->get_remaining_time("station_3"), "Brak zgody");
  EXPECT_FALSE(approvals->is_approved("station_3"));
  EXPECT_TRUE(approvals->approve("station_3"));
  // Leaves 4:59:59.7, which must be cut down to "04:59:59" and not rounded up to five hours.
  clock_.advance(milliseconds(300));
  EXPECT_EQ(approvals->get_remaining_time("station_3"), "04:59:59");
  EXPECT_TRUE(approvals->is_approved("station_3"));

  const Json saved = file();
  ASSERT_TRUE(saved.contains("station_3"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : saved["station_3"].items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("approved_at", "expires_at", "hours", "station_slug"));
  EXPECT_EQ(saved["station_3"]["hours"], 5);
  EXPECT_EQ(saved["station_3"]["station_slug"], "station_3");
  EXPECT_TRUE(saved["station_3"]["expires_at"].get<std::string>().ends_with("+00:00"))
      << "a time of the server's clock carries its offset";

  auto reloaded = make();
  EXPECT_TRUE(reloaded->is_approved("station_3")) << "read back at the next start";
  clock_.advance(hours(5));
  // Has to come before is_approved(): asking for the time leaves the expired entry in place, while
  // is_approved() removes it, after which the station would count as having no consent.
  EXPECT_EQ(approvals->get_remaining_time("station_3"), "Wygasła");
  EXPECT_FALSE(approvals->is_approved("station_3"));
  EXPECT_FALSE(file().contains("station_3")) << "an expired consent is dropped";
}

// A consent given by one clock and checked by the other is the same instant either way.
TEST_F(ApprovalsTest, AConsentHoldsWhicheverClockAnswered) {
  for (const bool server_at_approval : {true, false}) {
    SCOPED_TRACE(server_at_approval ? "server clock, then local" : "local clock, then server");
    auto approvals = make();
    reachable_ = server_at_approval;
    approvals->refresh_server_clock();
    approvals->approve("station_3");
    // Swaps the clock between giving and checking; the refresh that follows makes the manager
    // notice.
    reachable_ = !server_at_approval;
    approvals->refresh_server_clock();
    clock_.advance(hours(1));
    EXPECT_TRUE(approvals->is_approved("station_3"));
    // Exactly four hours are left only if both times are read as the same instant. Mixing up local
    // time and UTC would shift this by the zone's offset.
    EXPECT_EQ(approvals->get_remaining_time("station_3"), "04:00:00");
    approvals->cleanup_expired();
    EXPECT_TRUE(file().contains("station_3"));
    // One hour plus four is exactly the consent's five, so this also shows that the moment of
    // expiry itself counts as expired.
    clock_.advance(hours(4));
    approvals->cleanup_expired();
    EXPECT_FALSE(file().contains("station_3")) << "the sweep compares the instants too";
    reachable_ = true;
  }
}

TEST_F(ApprovalsTest, TheServersClockDecidesWhenItIsAhead) {
  auto approvals = make();
  approvals->approve("station_3");  // by the local clock: the server was not asked yet
  // Six hours exceed the five of the consent, so it has run out by the server's clock although the
  // local clock has not moved.
  server_ahead_ = hours(6);
  approvals->refresh_server_clock();
  EXPECT_FALSE(approvals->is_approved("station_3"));
  server_ahead_ = system_clock::duration::zero();
}

TEST_F(ApprovalsTest, TheSweepDropsOnlyWhatHasExpired) {
  auto approvals = make();
  approvals->approve("a", 1);
  approvals->approve("b", 3);
  {
    // Adds entries that approve() would not write: "c" has a time that cannot be parsed and "d"
    // has none.
    Json edited = file();
    edited["c"] = {{"expires_at", "wczoraj"}};
    edited["d"] = {{"hours", 5}};
    ASSERT_TRUE(write_json_atomic(home_ / AdultApprovedManager::FILE_NAME, edited).ok);
  }
  // The file is read when a manager starts, so a new one is needed to pick up the edit.
  approvals = make();
  // Created after the manager, so that the start-up messages stay out of the exact list of lines
  // checked below.
  testing::ConsoleCapture console;
  // After two hours the one-hour consent "a" is over and the three-hour "b" has one hour left.
  clock_.advance(hours(2));
  approvals->cleanup_expired();
  EXPECT_THAT(console.lines(), ElementsAre("🗑️ Wygasła zgoda dla a"));
  std::vector<std::string> kept;
  const Json left = file();
  for (const auto& [key, value] : left.items()) kept.push_back(key);
  EXPECT_THAT(kept, ElementsAre("b", "c", "d")) << "unreadable times stay";
  EXPECT_EQ(approvals->get_remaining_time("b"), "01:00:00");
  // A time that cannot be read and a missing one give different texts, yet the sweep keeps both
  // entries.
  EXPECT_EQ(approvals->get_remaining_time("c"), "Błąd");
  EXPECT_EQ(approvals->get_remaining_time("d"), "Brak daty");
  EXPECT_FALSE(approvals->is_approved("c"));
  EXPECT_TRUE(file().contains("c")) << "a failed check keeps the entry";
  approvals->remove_approval("b");
  EXPECT_FALSE(file().contains("b"));
}

TEST_F(ApprovalsTest, TheSweepRunsOnItsOwnUntilShutdown) {
  // Built directly instead of by make(), because here the background sweep itself is under test
  // and needs a short interval.
  AdultApprovedManager approvals({.home = home_.path(), .api_url = server_.origin(),
                                  .clock = &clock_, .check_interval = milliseconds(5)});
  approvals.approve("gone", 1);
  // Without a number of hours the consent lasts five, so it outlives the two-hour step.
  approvals.approve("kept");
  clock_.advance(hours(2));
  // The sweep runs in the background, so the test polls the file instead of expecting the entry to
  // vanish at once.
  EXPECT_TRUE(testing::eventually([&] { return !file().contains("gone"); }));
  EXPECT_TRUE(file().contains("kept"));
  approvals.shutdown();
  // Zero hours makes the consent expired from the start, so a sweep still running could remove it.
  // approve() keeps working and saving after shutdown.
  approvals.approve("later", 0);
  EXPECT_TRUE(approvals.get_remaining_time("later") == "Wygasła");
  EXPECT_TRUE(file().contains("later")) << "no sweep after shutdown";
}

TEST_F(ApprovalsTest, TheFileIsCreatedReadAndNeverLostFromMemory) {
  const auto path = home_ / AdultApprovedManager::FILE_NAME;
  {
    testing::ConsoleCapture console;
    auto approvals = make();
    EXPECT_EQ(testing::read_file(path), "{}");
    EXPECT_THAT(console.lines(), ElementsAre("✅ AdultApprovedManager zainicjalizowany"));
    approvals->approve("station_3");
    // From here on memory holds the only copy of the first consent, so finding it in the file
    // later proves that the whole map was written again.
    std::filesystem::remove(path);
    EXPECT_TRUE(approvals->is_approved("station_3")) << "deleting the file drops nothing in memory";
    approvals->approve("station_4");
    EXPECT_TRUE(file().contains("station_3")) << "the next change writes the whole map";
    EXPECT_TRUE(file().contains("station_4"));
  }
  {
    testing::ConsoleCapture console;
    auto approvals = make();
    EXPECT_TRUE(console.contains("📁 Załadowano 2 zgod"));
  }
  // The temporary stream closes at the end of the statement, so the broken JSON is on disk before
  // the next manager loads it.
  std::ofstream(path) << "{zepsuty";
  testing::ConsoleCapture console;
  auto approvals = make();
  EXPECT_TRUE(console.contains("⚠️ Błąd ładowania: "));
  EXPECT_FALSE(approvals->is_approved("station_3"));
  // Loading must leave the damaged text as it was, even though the manager starts without
  // consents.
  EXPECT_EQ(testing::read_file(path), "{zepsuty") << "rewritten only at the next change";
}

// The day part appears from exactly 24 hours on, and the hours after it start again from zero: 26
// h 3 min is "1d 02:03:00". Parts of a second are dropped, so 400 ms already reads as "00:00:00".
TEST(RemainingTime, WholeDaysComeFirst) {
  const struct {
    system_clock::duration remaining;
    const char* text;
  } cases[] = {
      {hours(4) + minutes(59) + seconds(59) + milliseconds(999), "04:59:59"},
      {hours(26) + minutes(3), "1d 02:03:00"},
      {hours(24), "1d 00:00:00"},
      {hours(23) + minutes(59) + seconds(59), "23:59:59"},
      {milliseconds(400), "00:00:00"},
      {hours(24 * 12 + 5) + seconds(7), "12d 05:00:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(remaining_time_text(c.remaining), c.text);
}

}  // namespace
}  // namespace zorvex
