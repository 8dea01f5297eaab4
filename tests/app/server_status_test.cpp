/*
 * Checks the status line of the window: its wording for each state, the single probe made on
 * request and the periodic monitoring that notices a server coming back. A GamesAPI client asks a
 * local HTTPS server on a worker thread, the monitor posts the resulting line to a manual
 * dispatcher, and the line reaches the recorder when the test runs the dispatcher. Lines are tied
 * to an owner object and are dropped once it is gone.
 */
#include "app/status/server_status_monitor.h"
#include "client/games_api.h"
#include "client/shared_state.h"
#include "net/http_client.h"
#include "support/fake_https_server.h"
#include "support/manual_clock.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpsServer;

// The two wordings disagree on a server that is online but not ready: the probe calls it online
// with Discord pending, while the monitor, which is given readiness alone, reports offline mode.
TEST(StatusText, ProbeAndMonitorLines) {
  struct Case {
    bool online;
    bool ready;
    StatusText probe;
    StatusText monitor;
  };
  const std::vector<Case> cases = {
      {true, true, {"🟢 Serwer online | Discord: ✅", "success"}, {"🟢 Serwer online", "success"}},
      {true, false, {"🟢 Serwer online | Discord: 🔄", "success"}, {"🟡 Tryb offline", "warning"}},
      {false, false, {"🟡 Serwer offline (tryb offline - dane z cache)", "warning"},
       {"🟡 Tryb offline", "warning"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probe_status_text(c.online, c.ready), c.probe);
    EXPECT_EQ(monitor_status_text(c.ready), c.monitor);
  }
}

// A catalogue client against a fake server, and a monitor that posts to a manual dispatcher.
class ServerStatusMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::set_ca_bundle(FakeHttpsServer::ca_file());
    ui::set_dispatcher(dispatcher);
  }
  void TearDown() override {
    ui::set_dispatcher(nullptr);
    set_current_user(std::nullopt);
  }

  // Routes are registered before the server starts, and the client is made last because it needs
  // the server's address. Requests to /health are counted in probes, those to /games are not.
  void serve(int health_status, int games_status) {
    server.routes().Get("/health", [this, health_status](const auto&, auto& res) {
      ++probes;
      res.status = health_status;
      res.set_content(R"({"status": "ok"})", "application/json");
    });
    server.routes().Get("/games", [games_status](const auto&, auto& res) {
      res.status = games_status;
      res.set_content("[]", "application/json");
    });
    server.start();
    // Automatic refresh is off, so the requests the server sees come from the monitor under test
    // and not from the client's own schedule.
    api = std::make_unique<GamesAPI>(GamesAPI::Options{.api_url = server.origin(),
                                                       .home = home.path(),
                                                       .start_auto_refresh = false});
  }

  // Waits for the worker's post (a thread finishing, not an interval) and runs it.
  std::vector<StatusText> shown_after_post() {
    // The ten seconds just bound a hang. If nothing was posted by then, the list is returned as it
    // stands and the caller's comparison decides.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (dispatcher->pending() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    dispatcher->run_due();
    return shown;
  }

  ServerStatusMonitor::Show recorder() {
    return [this](const StatusText& line) { shown.push_back(line); };
  }

  testing::TempDir home;
  FakeHttpsServer server;
  std::unique_ptr<GamesAPI> api;
  std::shared_ptr<testing::ManualDispatcher> dispatcher =
      std::make_shared<testing::ManualDispatcher>();
  // What it points to does not matter; the monitor cares about its lifetime, and resetting it
  // plays the part of a closed window.
  std::shared_ptr<const void> owner = std::make_shared<int>();
  // Atomic because the server's handlers count here while the test's thread reads.
  std::atomic<int> probes = 0;
  std::vector<StatusText> shown;
};

TEST_F(ServerStatusMonitorTest, AFreshProbeShowsOnlineEvenWhenOnlyTheCatalogueAnswers) {
  // The health route fails and the catalogue route answers, which is still enough to count as
  // online and ready.
  serve(503, 200);
  ServerStatusMonitor monitor(*api, {});
  monitor.refresh_server_status(owner, recorder());
  EXPECT_EQ(shown_after_post(),
            (std::vector<StatusText>{{"🟢 Serwer online | Discord: ✅", "success"}}));
}

TEST_F(ServerStatusMonitorTest, AFreshProbeOfADeadServerShowsOffline) {
  serve(503, 503);
  ServerStatusMonitor monitor(*api, {});
  monitor.refresh_server_status(owner, recorder());
  EXPECT_EQ(shown_after_post(),
            (std::vector<StatusText>{{"🟡 Serwer offline (tryb offline - dane z cache)", "warning"}}));
}

// The periodic check runs with or without a user; a server that answers again after a check
// that found it gone is reported once per return.
TEST_F(ServerStatusMonitorTest, PeriodicChecksNoticeTheServerComingBack) {
  // Here the answer changes while the server runs, which serve() cannot do because it fixes the
  // status when it registers the routes.
  std::atomic<int> status = 503;
  server.routes().Get("/health", [&](const auto&, auto& res) {
    ++probes;
    res.status = status;
    res.set_content(R"({"status": "ok", "discord": true})", "application/json");
  });
  server.routes().Get("/games", [&](const auto&, auto& res) {
    res.status = status;
    res.set_content("[]", "application/json");
  });
  server.start();
  testing::ManualClock clock;
  api = std::make_unique<GamesAPI>(GamesAPI::Options{.api_url = server.origin(),
                                                     .home = home.path(),
                                                     .clock = &clock,
                                                     .start_auto_refresh = false});
  std::atomic<int> returns = 0;
  // The interval is real time and short, so checks come often, but most of them can be answered
  // from the client's memory; the manual clock decides when one really asks the server.
  ServerStatusMonitor monitor(*api, {.interval = 5ms, .on_back_online = [&] { ++returns; }});
  // The catalogue client remembers a check for 30 s: each step moves past that and waits for
  // the line of a check that probed (a check posts its line after the hook has run).
  const auto next_check_with = [&](int answer) {
    // The new answer is set before the clock moves, so the check that finds its memory expired
    // already gets it.
    status = answer;
    const int before = probes;
    clock.advance(GamesAPI::SERVER_CHECK_TTL + 1s);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (probes == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    // Lines that are already queued may come from checks that did not probe. They are run off
    // first, and the wait that follows is for a later line, by which time the hook has done its
    // counting.
    dispatcher->run_due();
    while (dispatcher->pending() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    dispatcher->run_due();
    return probes > before;
  };

  monitor.start_status_monitoring(owner, recorder());
  // The first failure establishes that the server is gone, without which the next good answer
  // would not be a return.
  ASSERT_TRUE(next_check_with(503));  // no signed-in user: checked all the same
  EXPECT_EQ(returns, 0);
  ASSERT_TRUE(next_check_with(200));
  EXPECT_EQ(returns, 1);
  ASSERT_TRUE(next_check_with(200));
  EXPECT_EQ(returns, 1) << "once per return";
  // Going down again arms the report once more: the answers 503, 200, 200, 503, 200 give two
  // returns in all.
  ASSERT_TRUE(next_check_with(503));
  ASSERT_TRUE(next_check_with(200));
  EXPECT_EQ(returns, 2);
  // Monitoring stops before the queue is emptied, so the last line recorded belongs to the final
  // good answer.
  monitor.stop();
  dispatcher->run_due();
  EXPECT_EQ(shown.back(), (StatusText{"🟢 Serwer online", "success"}));
}

TEST_F(ServerStatusMonitorTest, LinesForAGoneOwnerAreDropped) {
  serve(200, 200);
  ServerStatusMonitor monitor(*api, {});
  monitor.refresh_server_status(owner, recorder());
  // The dispatcher has run nothing yet, so the owner is certainly gone by the time the posted line
  // falls due.
  owner.reset();
  EXPECT_TRUE(shown_after_post().empty());
}

}  // namespace
}  // namespace zorvex
