/*
 * Runs the notification poller against a local HTTPS server and checks what reaches the window,
 * the database and the server. Most tests build it without a thread and run each cycle themselves:
 * the clock moves on, the poller asks the server, then the dispatcher runs the queued window
 * calls, which the recording host keeps. The tests of the loop and of stopping start the real
 * thread and follow it through the stepped clock's waits or the console. The database file and the
 * SocialManager live as long as the fixture, so rounds within one test share them.
 */
#include "social/http_notification_manager.h"

#include "core/time_text.h"
#include "social/chat_file_lock.h"
#include "social/social_manager.h"
#include "social_server.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/stepped_clock.h"
#include "support/manual_dispatcher.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::SocialServer;

// The window as the poller sees it: every call recorded.
class RecordingHost : public NotificationHost {
 public:
  void show_notification_popup(const std::string& title, const std::string& message,
                               std::optional<std::int64_t>, std::function<void()> on_click) override {
    popups.push_back(title + " | " + message);
    // The click action is kept instead of run, so a test can fire it later and see in calls where
    // it leads.
    clicks.push_back(std::move(on_click));
  }
  void update_notification_badge() override { ++badges; }
  void nav(std::string_view view) override { calls.push_back("nav " + std::string(view)); }
  void show_store_game_details_by_id(const std::string& id) override { calls.push_back("game " + id); }
  void open_chat_with_friend(const std::string& name) override { calls.push_back("chat " + name); }
  void play_notification_sound() override { ++sounds; }
  void show_grouped_messages(const std::vector<FriendNotices>& friends, std::function<void()> mark) override {
    grouped.push_back(friends);
    mark_all = std::move(mark);
  }
  void show_old_notifications(const std::vector<NotificationRow>& rows) override { old = rows; }

  std::vector<std::string> popups;
  std::vector<std::function<void()>> clicks;
  std::vector<std::string> calls;
  std::vector<std::vector<FriendNotices>> grouped;
  std::function<void()> mark_all;
  std::vector<NotificationRow> old;
  int badges = 0;
  int sounds = 0;
};

class NotificationPollerTest : public ::testing::Test {
 protected:
  // Sets up a user with no stored document, friends or invitations. The 404 makes the poller begin
  // a new document, while a 500 would count as a failed load and hold back saving.
  void SetUp() override {
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    ui::set_dispatcher(dispatcher);
    server.answer("GET /api/notifications/ala", {404, R"({"error": "Brak"})"});
    server.answer("POST /api/notifications/ala", {200, R"({"success": true})"});
    friends({}, {});
  }
  // The dispatcher is set globally, so it is taken away before the fixture's own one is destroyed.
  void TearDown() override { ui::set_dispatcher(nullptr); }

  // Replaces the whole answer, so each call must name every friend and invitation that should
  // still be there.
  void friends(const std::vector<std::string>& names, const std::vector<std::string>& inviting) {
    Json body = {{"friends", Json::array()}, {"pendingInvites", Json::array()}};
    for (const auto& name : names) body["friends"].push_back({{"username", name}, {"status", "online"}});
    for (const auto& from : inviting) body["pendingInvites"].push_back({{"from", from}});
    server.answer("GET /api/friends/ala", {200, body.dump()});
  }
  void batch(const Json& by_friend) {
    server.answer("POST /api/chat/batch", {200, Json{{"messages_by_friend", by_friend}}.dump()});
  }
  // The time is counted back from the stepped clock, not the real one, because the poller judges a
  // message's age by the same clock.
  Json message(const std::string& from, const std::string& text, std::chrono::seconds ago) {
    return {{"sender", from}, {"content", text}, {"timestamp", iso_local(clock.now() - ago)}};
  }

  // The callbacks lock the mutex because with thread set the poller calls them from its own thread
  // while a test may be changing the same fields.
  HTTPNotificationManager::Options options(bool thread = false) {
    return {.api_url = server.origin(),
            .headers = [this] {
              std::lock_guard lock(mutex);
              return headers;
            },
            .username = [this]() -> std::optional<std::string> {
              ++name_reads;
              std::lock_guard lock(mutex);
              return username;
            },
            .db_path = home.path() / "launcher.db",
            .social = &social,
            .games = [this] {
              std::lock_guard lock(mutex);
              return games;
            },
            .version = "2.0",
            .host = &host,
            .host_guard = host_alive,
            .clock = &clock,
            .start_thread = thread};
  }
  // A poller driven by the test: started up, its document loaded.
  std::unique_ptr<HTTPNotificationManager> poller() {
    // No thread is started here, so the test itself does the start-up and the load, in this order,
    // before any cycle.
    auto made = std::make_unique<HTTPNotificationManager>(options());
    EXPECT_TRUE(made->_start_up());
    made->_load_notifications();
    return made;
  }
  // The next cycle, with the answers of the last one too old to be reused.
  bool cycle(HTTPNotificationManager& poller) {
    // Without this step a cycle could reuse the previous answers and miss what the test has just
    // changed on the server.
    clock.advance(HTTPNotificationManager::CACHE_TTL + 1s);
    const bool ok = poller._poll_cycle();
    // Window calls wait in the dispatcher until this runs; before it the host has recorded nothing
    // from the cycle.
    dispatcher->run_due();
    return ok;
  }
  // Returns the message text of the unread rows, which is worded differently from the toast:
  // "Dodano Doom 2" in the row.
  std::vector<std::string> rows(std::string_view type = "") {
    std::vector<std::string> titles;
    for (const auto& row : db().get_unread_notifications(type)) titles.push_back(row.message);
    return titles;
  }
  // A connection of the test's own to the file the poller writes, opened at first use and kept
  // until the fixture ends.
  Database& db() {
    if (!db_) db_.emplace(home.path() / "launcher.db");
    return *db_;
  }

  testing::TempDir home;
  SocialServer server;
  testing::SteppedClock clock;
  std::shared_ptr<testing::ManualDispatcher> dispatcher = std::make_shared<testing::ManualDispatcher>();
  RecordingHost host;
  std::shared_ptr<char> host_alive = std::make_shared<char>();
  std::mutex mutex;
  net::HeaderMap headers{{"Authorization", "Bearer sekret"}};
  std::optional<std::string> username = "ala";
  std::atomic<int> name_reads = 0;
  std::vector<HTTPNotificationManager::KnownGame> games;
  // Declared before social, which takes it in its constructor; members are built in the order of
  // declaration and destroyed in reverse.
  ChatFileLock file_lock;
  SocialManager social{file_lock, {.api_url = server.origin(),
                                   .headers = [] { return net::HeaderMap{}; },
                                   .username = [] { return std::optional<std::string>("ala"); },
                                   .cache_dir = home.path() / "cache"}};
  std::optional<Database> db_;
  testing::ConsoleCapture console;
};

// The first cycle only records the three ids and their count. Later cycles report a game only when
// the count exceeds the stored one.
TEST_F(NotificationPollerTest, TheFirstCountKnowsEveryGameAndOnlyGrowthBringsNews) {
  games = {{"a", "Alfa"}, {"b", "Beta"}, {"c", "Gamma"}};
  auto notifier = poller();
  ASSERT_TRUE(cycle(*notifier));
  EXPECT_TRUE(host.popups.empty());
  EXPECT_EQ(notifier->_poll_state()["games_count"], 3);
  EXPECT_EQ(notifier->_document()["notifications"]["games"], Json::array({"a", "b", "c"}));

  // Three against a stored three is no growth, so Delta goes unannounced although its id is new.
  games = {{"a", "Alfa"}, {"b", "Beta"}, {"d", "Delta"}};  // the same size, one replaced
  cycle(*notifier);
  games = {{"a", "Alfa"}};  // shrinking
  cycle(*notifier);
  EXPECT_TRUE(host.popups.empty());
  // Shrinking to one game leaves the stored count at 3, so getting the same games back would not
  // pass for news.
  EXPECT_EQ(notifier->_poll_state()["games_count"], 3);

  // Four exceeds three, and as a, b and c are already in the document, only e is announced.
  games = {{"a", "Alfa"}, {"b", "Beta"}, {"c", "Gamma"}, {"e", "Doom 2"}};
  cycle(*notifier);
  EXPECT_EQ(host.popups, (std::vector<std::string>{"🎮 Nowa gra! | Doom 2 jest już dostępna w sklepie!"}));
  EXPECT_EQ(rows("new_game"), (std::vector<std::string>{"Dodano Doom 2"}));
  host.clicks.at(0)();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"game e"}));
  EXPECT_EQ(notifier->_poll_state()["games_count"], 4);
}

// The second name, ann, is the beginning of the first, so a search for part of the text would
// wrongly take it for known.
TEST_F(NotificationPollerTest, AnInvitationIsNotifiedOnceAndANameIsMatchedWhole) {
  friends({}, {"anna"});
  auto notifier = poller();
  cycle(*notifier);
  EXPECT_EQ(host.popups, (std::vector<std::string>{"👥 Nowe zaproszenie! | anna chce dodać Cię do znajomych"}));
  EXPECT_EQ(host.badges, 1);
  host.clicks.at(0)();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"nav friends"}));

  // The server still lists anna as pending, so it is the poller's own record that keeps the second
  // toast away.
  cycle(*notifier);
  EXPECT_EQ(host.popups.size(), 1u) << "a repeated invitation is ignored";

  friends({}, {"anna", "ann"});
  cycle(*notifier);
  ASSERT_EQ(host.popups.size(), 2u);
  EXPECT_EQ(host.popups[1], "👥 Nowe zaproszenie! | ann chce dodać Cię do znajomych");
  EXPECT_EQ(rows("friend_invite").size(), 2u);
}

// Three friends with one message each, or two with three each, open the common window; two with
// two each give four toasts.
TEST_F(NotificationPollerTest, ManyMessagesGoToOneWindowAndAFewToOneToastEach) {
  struct Case {
    int friends;
    int each;
    std::size_t toasts;
    std::size_t windows;
  };
  int run = 0;
  for (const Case c : {Case{3, 1, 0, 1}, Case{2, 3, 0, 1}, Case{2, 2, 4, 0}}) {
    SCOPED_TRACE(std::to_string(c.friends) + " x " + std::to_string(c.each));
    // A fresh host per round lets the counts start from zero, and leaves only the last round's
    // clicks for the checks after the loop.
    host = RecordingHost();
    const std::size_t rows_before = rows("new_message").size();
    std::vector<std::string> names;
    Json by_friend = Json::object();
    ++run;
    for (int f = 0; f < c.friends; ++f) {
      // The round number is part of the name because the database and the SocialManager outlive
      // the round; kolega30 is friend 0 of round 3.
      const std::string name = "kolega" + std::to_string(run) + std::to_string(f);
      names.push_back(name);
      // The first push_back turns the null value made by the lookup into an array. Message 0 is
      // the newest, a minute old, and message 1 is two minutes old.
      for (int m = 0; m < c.each; ++m)
        by_friend[name].push_back(message(name, "hej " + std::to_string(m), std::chrono::seconds(60 * (m + 1))));
    }
    friends(names, {});
    // Comes after the server's answer is replaced and before the cycle, since the poller works
    // with this same SocialManager.
    social.get_friends(true);
    batch(by_friend);
    auto notifier = poller();
    cycle(*notifier);
    EXPECT_EQ(host.popups.size(), c.toasts);
    EXPECT_EQ(host.grouped.size(), c.windows);
    EXPECT_EQ(rows("new_message").size() - rows_before, c.toasts) << "the window writes no rows";
  }
  // The four toasts open their friend's chat.
  host.clicks.at(0)();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"chat kolega30"}));
  EXPECT_EQ(host.popups.at(0), "💬 Nowa wiadomość! | kolega30: hej 0");
}

// Ola's message is three hours old, too old for a toast, yet it still sets her last seen time.
TEST_F(NotificationPollerTest, OldMessagesMoveLastSeenWithoutANotice) {
  friends({"ola"}, {});
  const Json old = message("ola", "dawno", 3h);
  batch({{"ola", {old, message("ala", "moja", 10s)}}});
  auto notifier = poller();
  cycle(*notifier);
  EXPECT_TRUE(host.popups.empty());
  // The expected value is read back from the text that was sent, so it has the same precision as
  // what the poller received.
  EXPECT_EQ(notifier->_poll_state()["messages"]["msg_ola"],
            epoch_seconds(*parse_iso_local(old["timestamp"].get<std::string>())))
      << "the user's own message moves nothing";
}

// The load made in poller() fails with a 500. The invitation from anna then changes the local
// document, but saving it now could overwrite marks the server still holds.
TEST_F(NotificationPollerTest, AfterAFailedLoadNothingIsSentUntilTheServersCopyArrivesAndIsMerged) {
  server.answer("GET /api/notifications/ala", {500, R"({"error": "awaria"})"});
  friends({}, {"anna"});
  auto notifier = poller();
  cycle(*notifier);
  notifier->_save_if_dirty();
  EXPECT_EQ(server.count("POST /api/notifications/ala"), 0u);

  server.answer("GET /api/notifications/ala",
                {200, R"({"success": true, "data": {"username": "ala", "mine": 1,
                           "notifications": {"invites": ["ewa"]}}})"});
  // The second load succeeds and merges: the server's ewa comes first, the local anna after her,
  // and the unknown key "mine" is kept.
  notifier->_load_notifications();
  notifier->_save_if_dirty();
  ASSERT_EQ(server.count("POST /api/notifications/ala"), 1u);
  // The save was the last request made, so the last recorded body is the document as sent.
  const Json sent = Json::parse(server.requests().back().body);
  EXPECT_EQ(sent["mine"], 1);
  EXPECT_EQ(sent["notifications"]["invites"], Json::array({"ewa", "anna"}));
  EXPECT_EQ(sent["version"], "2.0");
}

TEST_F(NotificationPollerTest, AnAbsentServerFailsTheCycle) {
  auto notifier = poller();
  server.stop();
  EXPECT_FALSE(cycle(*notifier));
}

// Follows the real loop by its waits. With the seeded 30 s the first two failures change nothing,
// the third and fourth double the wait to 60 and 120, and each good cycle takes off 5 s.
TEST_F(NotificationPollerTest, TheLoopBacksOffWhileTheServerFailsAndComesBackByFiveSecondsACycle) {
  server.answer("GET /api/friends/ala", {503, "{}"});
  auto notifier = std::make_unique<HTTPNotificationManager>(options(true));
  std::vector<std::chrono::milliseconds> expected = {30s, 30s, 60s, 120s};  // four failed cycles
  // Gives 18 waits from 115 down to 30; the extra 30 after them proves that the interval stops at
  // the setting.
  for (auto step = 115s; step >= 30s; step -= 5s) expected.push_back(step);  // good ones after
  expected.push_back(30s);
  for (std::size_t round = 1; round <= expected.size(); ++round) {
    // Returns once the thread has entered this wait, so the test can change the server's answer
    // with no cycle running.
    ASSERT_TRUE(clock.wait_for_waits(round)) << "round " << round;
    // The fourth wait follows the fourth failure. The answer is replaced before the release, so
    // the fifth cycle is the first good one.
    if (round == 4) {
      EXPECT_EQ(notifier->interval(), 120s);
      friends({}, {});  // the server is back
    }
    // The last wait is not released, which keeps the loop still while the recorded waits are
    // compared.
    if (round < expected.size()) clock.release();
  }
  EXPECT_EQ(clock.waits(), expected);
  EXPECT_EQ(notifier->interval(), 30s);
  std::vector<std::string> changes;
  // Each growth is logged, but of the 18 steps down only the arrival at 30 s is.
  for (const auto& line : console.lines())
    if (line.find("interval pollingu") != std::string::npos) changes.push_back(line);
  EXPECT_EQ(changes, (std::vector<std::string>{"⚠️ Zwiększono interval pollingu do 60s",
                                               "⚠️ Zwiększono interval pollingu do 120s",
                                               "✅ Przywrócono interval pollingu do 30s"}));
  notifier.reset();
  EXPECT_TRUE(console.contains("🛑 HTTP Notification Manager stopped"));
}

// Two friends with one message each stay below the grouping limits, so both rounds show two toasts
// and only the sound differs.
TEST_F(NotificationPollerTest, ANewMessagePlaysTheSoundOnlyWhileTheSettingIsOn) {
  for (const char* setting : {"1", "0"}) {
    SCOPED_TRACE(setting);
    host = RecordingHost();
    db().set_setting("sound_notifications", setting);
    // The setting is added to the names so that the second round's messages are not taken for
    // those already notified in the first.
    const std::string ola = std::string("ola") + setting, ewa = std::string("ewa") + setting;
    friends({ola, ewa}, {});
    social.get_friends(true);
    batch({{ola, {message(ola, "hej", 60s)}}, {ewa, {message(ewa, "cześć", 90s)}}});
    auto notifier = poller();
    cycle(*notifier);
    EXPECT_EQ(host.popups.size(), 2u);
    EXPECT_EQ(host.sounds, setting == std::string("1") ? 2 : 0);
  }
}

// Without a user name the loop looks again every 5 s, and neither loads the document nor polls.
TEST_F(NotificationPollerTest, NothingIsAskedWhileNobodyIsSignedIn) {
  {
    std::lock_guard lock(mutex);
    username.reset();
  }
  auto notifier = std::make_unique<HTTPNotificationManager>(options(true));
  for (std::size_t round = 1; round <= 3; ++round) {
    ASSERT_TRUE(clock.wait_for_waits(round));
    clock.release();
  }
  // The fourth wait shows that the three released rounds are over, so an empty request list covers
  // them all.
  ASSERT_TRUE(clock.wait_for_waits(4));
  EXPECT_EQ(clock.waits(), std::vector<std::chrono::milliseconds>(4, 5s)) << "asked every 5 s";
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(notifier->interval(), std::chrono::seconds(30)) << "the seeded setting, unchanged";
}

// The last save must carry the token that was valid when stop() was called, even though the
// headers are cleared before the thread is done.
TEST_F(NotificationPollerTest, StopHandsTheLastSaveToTheThreadWithTheHeadersOfThatMoment) {
  auto notifier = std::make_unique<HTTPNotificationManager>(options(true));
  ASSERT_TRUE(testing::eventually([&] { return console.contains("Tworzę nowy plik powiadomień dla ala"); }));
  // The new document is saved once at the start. That request has to arrive before the list is
  // cleared, or it would be counted as the final save.
  ASSERT_TRUE(testing::eventually([&] { return server.count("POST /api/notifications/ala") >= 1; }));
  server.forget_requests();
  notifier->stop();
  {
    std::lock_guard lock(mutex);
    headers = {};  // the logout clears the token right after
  }
  // Destroying the poller waits for the thread, so the final save can be counted right after it.
  notifier.reset();
  ASSERT_EQ(server.count("POST /api/notifications/ala"), 1u);
  EXPECT_EQ(server.requests().back().get_header_value("Authorization"), "Bearer sekret");
  EXPECT_TRUE(console.contains("🛑 HTTP Notification Manager stopped"));
}

}  // namespace
}  // namespace zorvex
