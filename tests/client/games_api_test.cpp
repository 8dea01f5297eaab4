/*
 * Runs GamesAPI against a local HTTPS server, a temporary home folder and a manual clock, to fix
 * where the catalogue comes from in each situation. A fetch asks the server unless the catalogue
 * is fresh, tries up to three times, and then falls back to the list in memory or the disk copy.
 * Results are also published process-wide through games_data(), which several tests read. Tests
 * prepare routes or a disk copy before building the API, because construction already starts
 * reading the copy.
 */
#include "client/catalogue_disk_copy.h"
#include "client/games_api.h"
#include "client/shared_state.h"
#include "core/json_file.h"
#include "core/version.h"
#include "net/http_client.h"
#include "support/console_capture.h"
#include "support/fake_https_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleCapture;
using testing::FakeHttpsServer;

// The entries differ on purpose: one id is a number, one game has no developer, and Tetris has
// neither genre nor size.
constexpr const char* THREE_GAMES = R"([
  {"id": "witcher", "name": "The Witcher", "developer": "CD Projekt", "genre": "RPG", "size_mb": 10.5},
  {"id": 7, "name": "Siódemka", "genre": "Akcja", "size_mb": 2.25},
  {"id": "tetris", "name": "Tetris", "developer": "Pajitnov"}
])";

class GamesApiTest : public ::testing::Test {
 protected:
  // The client checks certificates, so it has to be given the fake server's authority before any
  // request.
  void SetUp() override { net::set_ca_bundle(FakeHttpsServer::ca_file()); }

  // Answers /health with 200 and /games with the given statuses in turn (the last one repeats).
  void serve(std::vector<int> game_statuses, std::string games_body = THREE_GAMES) {
    server_.routes().Get("/health", [this](const httplib::Request&, httplib::Response& res) {
      ++health_requests_;
      res.set_content(R"({"status": "ok", "discord": true})", "application/json");
    });
    // The statuses and the body are captured by value, because serve() has returned by the time a
    // request arrives.
    server_.routes().Get("/games", [this, game_statuses, games_body](const httplib::Request&,
                                                                     httplib::Response& res) {
      const size_t n = games_requests_++;
      // The request number is clamped to the last status: {500, 500, 200} gives 500 to requests 0
      // and 1, then 200 from request 2 on. The list must not be empty, or size() - 1 would wrap
      // around.
      res.status = game_statuses[std::min(n, game_statuses.size() - 1)];
      res.set_content(res.status == 200 ? games_body : R"({"error": "x"})", "application/json");
    });
    server_.start();
  }

  // An empty origin means the fixture's server, which must have been started by then. Other tests
  // pass an address nobody answers on.
  GamesAPI make_api(std::string origin = {}) {
    return GamesAPI(GamesAPI::Options{origin.empty() ? server_.origin() : origin, home_.path(),
                                      &clock_, GamesAPI::AUTO_REFRESH_PERIOD, 1s, false});
  }

  // The copy has two ages: the timestamp inside follows the manual clock, while the file's
  // modification time follows the real one. Tests set them apart to see which one decides.
  void write_disk_copy(double timestamp, std::chrono::seconds file_age) {
    nlohmann::ordered_json games = {
        {"old", GameRecord::normalised({{"id", "old"}, {"name", "Z dysku"}}).to_json()}};
    ASSERT_TRUE(write_json_atomic(home_ / "games_cache.json",
                                  {{"games", games},
                                   {"timestamp", timestamp},
                                   {"version", std::string(VERSION)},
                                   {"count", 1}})
                    .ok);
    // Set after writing, since the write itself stamps the file with the current time.
    std::filesystem::last_write_time(home_ / "games_cache.json",
                                     std::filesystem::file_time_type::clock::now() - file_age);
  }

  // A disk copy of `count` games d0, d1, ..., read on a worker from construction on.
  std::unique_ptr<GamesAPI> make_api_loading_in_background(std::string origin = {}) {
    return std::make_unique<GamesAPI>(
        GamesAPI::Options{origin.empty() ? server_.origin() : origin, home_.path(), &clock_,
                          GamesAPI::AUTO_REFRESH_PERIOD, 1s, false, true});
  }
  void write_disk_copy_of(std::size_t count, double timestamp, bool damaged_end) {
    auto games = std::make_shared<Catalogue>();
    for (std::size_t i = 0; i < count; ++i)
      games->put(std::make_shared<const GameRecord>(
          GameRecord::normalised({{"id", "d" + std::to_string(i)}, {"name", "Z dysku"}})));
    std::string text = catalogue_disk_copy_text(*games, timestamp);
    // Cuts off the closing part, so the games at the start can still be read and the damage shows
    // only at the end of the file.
    if (damaged_end) text.resize(text.size() - 30);
    ASSERT_TRUE(write_text_atomic(home_ / "games_cache.json", text).ok);
  }

  testing::TempDir home_;
  testing::ManualClock clock_;
  FakeHttpsServer server_;
  // Atomic because the server's threads count while the test thread reads.
  std::atomic<int> health_requests_ = 0;
  std::atomic<size_t> games_requests_ = 0;
};

TEST_F(GamesApiTest, FetchBuildsTheCatalogueInServerOrderAndPublishesIt) {
  serve({200}, R"([{"id": "a", "name": "A1"}, "nie obiekt", {"name": "bez id"}, {"id": ""},
                  {"id": null}, {"id": 5}, {"id": "a", "name": "A2"}])");
  ConsoleCapture console;
  auto api = make_api();
  const auto games = api.fetch_games();
  // Of seven elements, four have no usable id or are no object and are skipped. The remaining a, 5
  // and a again make two games.
  ASSERT_EQ(games->size(), 2u);
  EXPECT_EQ(games->games()[0]->name(), "A2");  // the later duplicate wins, in the earlier place
  EXPECT_EQ(games->games()[1]->id(), "5");
  EXPECT_EQ(games_data(), games);
  EXPECT_TRUE(api.server_ready());
  EXPECT_TRUE(console.contains("✅ Pobrano 2 gier"));
  api.shutdown();  // saves the disk copy
  const auto saved = read_json_file(home_ / "games_cache.json");
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.value["count"], 2);
  EXPECT_EQ(saved.value["version"], std::string(VERSION));
  // Sorted keys would put "5" first, so "a" in front shows that the file keeps the server's order.
  EXPECT_EQ(saved.value["games"].begin().key(), "a");
}

TEST_F(GamesApiTest, ServerErrorsAreRetriedWithGrowingWaits) {
  serve({500, 500, 200});
  ConsoleCapture console;
  auto api = make_api();
  EXPECT_EQ(api.fetch_games()->size(), 3u);
  EXPECT_EQ(games_requests_, 3u);
  // The waits go through the manual clock, which records them: 1 s after the first failure, 2 s
  // after the second, and none after the success.
  EXPECT_EQ(clock_.sleeps(), (std::vector<std::chrono::milliseconds>{1s, 2s}));
  EXPECT_TRUE(console.contains("🌐 Pobieranie gier (próba 3/3)..."));
  EXPECT_TRUE(console.contains("⏳ Czekam 2s przed ponowną próbą..."));
}

TEST_F(GamesApiTest, ThreeFailuresFallBackToTheCatalogueInMemory) {
  serve({200, 500});
  auto api = make_api();
  ASSERT_EQ(api.fetch_games()->size(), 3u);
  ConsoleCapture console;
  // The catalogue from the first fetch is still fresh, so only a forced fetch reaches the failing
  // server. All three attempts get the repeated 500.
  EXPECT_EQ(api.fetch_games(true)->size(), 3u);
  EXPECT_TRUE(console.contains("❌ Nie udało się pobrać gier: Request error: HTTP 500"));
  EXPECT_TRUE(console.contains("📁 Używam cache (serwer offline)"));
}

TEST_F(GamesApiTest, ReadTimeoutIsReportedAsTimeout) {
  server_.routes().Get("/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  server_.routes().Get("/games", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(2500ms);
    res.set_content("[]", "application/json");
  });
  server_.start();
  ConsoleCapture console;
  auto api = make_api();
  // There is neither a list in memory nor a disk copy, so the timed-out fetch ends with an empty
  // catalogue, not a null one.
  EXPECT_TRUE(api.fetch_games()->empty());
  EXPECT_TRUE(console.contains("⚠️ Timeout: "));
  EXPECT_TRUE(console.contains("❌ Nie udało się pobrać gier: Timeout: "));
}

TEST_F(GamesApiTest, AnEmptyListEmptiesTheCatalogueWhichIsThenNeverFresh) {
  serve({200}, "[]");
  auto api = make_api();
  EXPECT_TRUE(api.fetch_games()->empty());
  // Not forced and with no time passed, yet the server is asked again: an empty catalogue does not
  // count as fresh.
  api.fetch_games();
  EXPECT_EQ(games_requests_, 2u);
}

TEST_F(GamesApiTest, AnswersThatAreNoListOfGamesKeepTheCatalogueAndItsDiskCopy) {
  // After the good list come an object, a null, and 100000 opening brackets, which must end as a
  // JSON error and not exhaust the stack.
  const std::vector<std::string> bodies = {THREE_GAMES, R"({"games": []})", "null",
                                           std::string(100000, '[')};
  server_.routes().Get("/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  server_.routes().Get("/games", [&](const httplib::Request&, httplib::Response& res) {
    // The first answer, then each of the others for all three attempts of one fetch.
    const size_t n = games_requests_++;
    // Request 0 gives body 0, requests 1 to 3 body 1, 4 to 6 body 2 and 7 to 9 body 3, which
    // matches three attempts per forced fetch.
    res.set_content(bodies[std::min((n + 2) / 3, bodies.size() - 1)], "application/json");
  });
  server_.start();
  ConsoleCapture console;
  auto api = make_api();
  ASSERT_EQ(api.fetch_games()->size(), 3u);
  for (std::size_t round = 1; round < bodies.size(); ++round)
    EXPECT_EQ(api.fetch_games(true)->size(), 3u) << bodies[round].substr(0, 20);
  EXPECT_TRUE(console.contains("⚠️ Request error: odpowiedź nie jest listą gier"));
  EXPECT_TRUE(console.contains("⚠️ Request error: nieprawidłowy JSON w odpowiedzi"));
  api.shutdown();
  const auto saved = read_json_file(home_ / "games_cache.json");
  ASSERT_TRUE(saved.ok);
  // Shutdown writes what is in memory, so three games here mean that none of the bad answers
  // reached the disk.
  EXPECT_EQ(saved.value["count"], 3);
}

TEST_F(GamesApiTest, DiskCopyOlderThanADayIsIgnored) {
  // The timestamp inside is one hour old and only the file is 25 h old, so it is the file's age
  // that rules the copy out.
  write_disk_copy(epoch_seconds(clock_.now()) - 3600, 25h);
  ConsoleCapture console;
  auto api = make_api("https://127.0.0.1:1");
  EXPECT_EQ(api.get_game_count(), 0u);
  EXPECT_TRUE(console.contains("📁 Cache starszy niż 24h - pomijam"));
}

TEST_F(GamesApiTest, RecentDiskCopyIsAdoptedWithItsOwnTimestampSoItIsNotFresh) {
  write_disk_copy(epoch_seconds(clock_.now()) - 3600, 1h);
  serve({200});
  ConsoleCapture console;
  auto api = make_api();
  EXPECT_TRUE(console.contains("✅ Załadowano 1 gier z dysku"));
  EXPECT_EQ(games_data()->find("old")->name(), "Z dysku");
  // The copy's 3600 s exceed the 900 s a catalogue stays fresh. Stamping it with the load time
  // instead would hide the server's newer list.
  EXPECT_FALSE(api.get_cache_stats().is_fresh);
  EXPECT_EQ(api.fetch_games()->size(), 3u);  // stale, so the server is asked
}

// The disk copy read in the background: the start goes on with its first screenful, and what
// the start would have done with the whole copy happens all the same: a fresh copy is kept
// without asking the server, a stale or damaged one is replaced by the server's answer, and
// without the server a damaged one leaves no first screenful behind. Whether the start goes
// on before the whole copy is read depends on the machine; the end is the same either way.
TEST_F(GamesApiTest, ADiskCopyReadInTheBackgroundEndsAsTheStartsOwnReadWould) {
  // Three times the first screenful, so a catalogue holding only the first part can be told from
  // the complete one.
  constexpr std::size_t GAMES = 3 * GamesAPI::FIRST_SCREENFUL;
  const double now = epoch_seconds(clock_.now());
  struct Case {
    double age_seconds;
    bool damaged;
    bool server;
    std::size_t games_at_end;  // d… games, or the server's three
    bool asks_server;
  };
  serve({200});
  // An age of 60 s is within the 900 s of freshness and 3600 s is beyond it. Only the undamaged
  // fresh copy spares the server a request.
  const std::vector<Case> cases = {
      {60, false, true, GAMES, false},
      {3600, false, true, 3, true},
      {60, true, true, 3, true},
      {60, true, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.age_seconds << (c.damaged ? " damaged" : "")
                                    << (c.server ? "" : " offline"));
    write_disk_copy_of(GAMES, now - c.age_seconds, c.damaged);
    games_requests_ = 0;
    // The published catalogue outlives each GamesAPI, so the previous case's result has to be
    // cleared first.
    publish_games_data(nullptr);
    std::atomic<int> adopted_calls = 0;
    bool queued = false;
    {
      auto api = make_api_loading_in_background(c.server ? std::string() : "https://127.0.0.1:1");
      // Returns whether the callback was queued, which depends on how far the reader has come. A
      // queued callback must run exactly once, and one that was not queued must not run.
      queued = api->when_disk_copy_adopted([&] { ++adopted_calls; });
      api->fetch_games_for_start();
      ASSERT_NE(games_data(), nullptr);
      // A damaged copy gives no such guarantee, as it may already have been discarded by now.
      if (!c.damaged) EXPECT_GE(games_data()->size(), GamesAPI::FIRST_SCREENFUL);
    }  // the reader has ended, with what it asked the server
    EXPECT_EQ(games_data() ? games_data()->size() : 0u, c.games_at_end);
    EXPECT_EQ(games_requests_ > 0, c.asks_server);
    EXPECT_EQ(adopted_calls, queued ? 1 : 0);
  }
}

TEST_F(GamesApiTest, OfflineWithEmptyMemoryFallsBackToTheDiskCopy) {
  write_disk_copy(epoch_seconds(clock_.now()) - 60, 1min);
  auto api = make_api("https://127.0.0.1:1");
  api.clear_cache();
  // Written again after clear_cache(), so that memory is empty while a usable copy is certain to
  // be on disk.
  write_disk_copy(epoch_seconds(clock_.now()) - 60, 1min);
  EXPECT_EQ(api.fetch_games(true)->size(), 1u);
  EXPECT_FALSE(api.server_ready());
}

TEST_F(GamesApiTest, ServerStatusIsRememberedForThirtySeconds) {
  serve({200});
  auto api = make_api();
  EXPECT_TRUE(api.check_server_online().first);
  clock_.advance(10s);
  EXPECT_TRUE(api.check_server_online().first);
  EXPECT_EQ(health_requests_, 1);
  // The status is now 35 s old, past the 30 s limit. Had the check at 10 s renewed it, its age
  // would be 25 s and no request would follow.
  clock_.advance(25s);
  api.check_server_online();
  EXPECT_EQ(health_requests_, 2);
  // Asks at once, although the status was renewed a moment ago.
  api.force_reconnect();
  EXPECT_EQ(health_requests_, 3);
  EXPECT_EQ(api.check_server_online().second["discord"], true);
}

// A 503 from /health does not settle the matter: the catalogue route is tried as well, and its
// answer counts as online. There is no health body to pass on, so the second value is null.
TEST_F(GamesApiTest, HealthDownButCatalogueAnsweringCountsAsOnline) {
  server_.routes().Get("/health", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
  });
  server_.routes().Get("/games", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("[]", "application/json");
  });
  server_.start();
  auto api = make_api();
  const auto [online, health] = api.check_server_online();
  EXPECT_TRUE(online);
  EXPECT_TRUE(health.is_null());
}

TEST_F(GamesApiTest, SearchAndGenreIgnoreCaseAndBlanks) {
  serve({200});
  auto api = make_api();
  api.fetch_games();
  // The blanks are trimmed and case is ignored, so this finds "The Witcher".
  const auto witch = api.search_games("  WITCH ");
  ASSERT_EQ(witch.size(), 1u);
  EXPECT_EQ(witch[0]->name(), "The Witcher");
  EXPECT_EQ(api.search_games("pajit").size(), 1u);  // developer matches too
  // A query of nothing but blanks is no filter and gives the whole catalogue.
  EXPECT_EQ(api.search_games("  ").size(), 3u);
  EXPECT_EQ(api.get_games_by_genre("rpg").size(), 1u);
  // 10.5 + 2.25 = 12.75; Tetris sends no size and adds nothing.
  EXPECT_DOUBLE_EQ(api.get_total_size_mb(), 12.75);
  const auto stats = api.get_cache_stats();
  EXPECT_EQ(stats.games_count, 3u);
  EXPECT_TRUE(stats.is_fresh);
  EXPECT_EQ(stats.cache_ttl, 900);
}

}  // namespace
}  // namespace zorvex
