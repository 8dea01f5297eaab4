/*
 * Drives a SocialManager against a fake HTTPS server and checks what it sends, what it keeps and
 * what it tells its caller. A test scripts an answer, calls the manager, then compares the result
 * with the requests the server recorded. The fixture's options tie the manager to that server, to
 * a manual clock, to a cache folder in a temporary directory and to a callback giving the
 * signed-in name. List age moves only when a test advances the clock, while request time-outs and
 * the loop's wake-ups run in real time.
 */
#include "social/social_manager.h"

#include "core/time_text.h"
#include "social_server.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/file_text.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

namespace zorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::eventually;
using testing::read_file;
using testing::SocialServer;

// The server's key for a request: method, one space, decoded path. The query string is not part of
// it.
constexpr const char* ALA_FRIENDS = "GET /api/friends/ala";
// One answer carries both lists. The friend and the inviter have different names, so a record that
// ends up in the wrong list is noticed.
const SocialServer::Answer ALA_LISTS{200, R"({"friends": [{"username": "ola", "status": "online"}],
                                              "pendingInvites": [{"from": "ewa"}]})"};

class SocialManagerTest : public ::testing::Test {
 protected:
  // The CA bundle has to be in place before a manager makes its first request, because the fake
  // server's certificate is checked against it.
  void SetUp() override {
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    server_.answer(ALA_FRIENDS, ALA_LISTS);
  }

  // An empty origin means the running server; a test passes its own to aim at an address where
  // nothing listens. The result points back into the fixture (this, clock_), so a manager built
  // from it must not outlive the test body.
  SocialManager::Options options(std::string origin = {}) {
    SocialManager::Options o;
    o.api_url = origin.empty() ? server_.origin() : origin;
    o.headers = [] { return net::HeaderMap{{"Authorization", "Bearer sekret"}}; };
    o.username = [this]() -> std::optional<std::string> {
      // Counted so that a test can see the loop wake up even when it sends no request. The loop
      // calls this on its own thread, hence the atomic counter and the mutex around the name.
      ++name_reads_;
      std::lock_guard lock(mutex_);
      return username_;
    };
    o.cache_dir = home_ / "cache";
    o.clock = &clock_;
    return o;
  }
  // Passing nullopt signs out. The manager is not told: it finds the new name the next time it
  // calls the username callback.
  void sign_in(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    username_ = std::move(name);
  }

  // A record without the key yields an empty string rather than being skipped, so an unexpected
  // record still makes the comparison fail.
  static std::vector<std::string> names(const std::vector<Json>& records, const char* key) {
    std::vector<std::string> result;
    for (const Json& record : records) result.push_back(record.value(key, ""));
    return result;
  }

  SocialServer server_;
  testing::TempDir home_;
  testing::ManualClock clock_;
  // Lives in the fixture so that a test can hold the same key a manager's send needs.
  ChatFileLock file_lock_;
  std::mutex mutex_;
  std::optional<std::string> username_ = "ala";
  std::atomic<int> name_reads_ = 0;
};

TEST_F(SocialManagerTest, ListsAreKeptForTenSecondsOfMonotonicTime) {
  SocialManager social(file_lock_, options());
  // The first read fetches; the invites read after it is served from the same answer, so the count
  // stays at one.
  EXPECT_EQ(names(social.get_friends(), "username"), std::vector<std::string>{"ola"});
  EXPECT_EQ(names(social.get_pending_invites(), "from"), std::vector<std::string>{"ewa"});
  EXPECT_EQ(server_.count(ALA_FRIENDS), 1u);
  EXPECT_EQ(social.cached_friend("ola").value()["status"], "online");
  // ewa is only an inviter, and cached_friend looks among friends alone.
  EXPECT_FALSE(social.cached_friend("ewa"));

  clock_.advance(9s);
  social.get_friends();
  EXPECT_EQ(server_.count(ALA_FRIENDS), 1u);
  // A forced read ignores freshness, and it also restarts the age: the lists now date from second
  // 9.
  social.get_friends(true);
  EXPECT_EQ(server_.count(ALA_FRIENDS), 2u);

  // A wall clock set back an hour does not keep the lists fresh: only real time counts.
  clock_.set_wall_time(clock_.now() - 1h);
  // Ten seconds after the forced read at second 9, so the lists are exactly 10 s old. That already
  // counts as stale.
  clock_.advance(10s);
  social.get_pending_invites();
  EXPECT_EQ(server_.count(ALA_FRIENDS), 3u);
}

TEST_F(SocialManagerTest, AnswersThatAreNoFriendListKeepTheListAndItsAge) {
  // In turn: an object without the list, an array instead of an object, a list of the wrong type,
  // an error status, and a body that is not JSON.
  const SocialServer::Answer bad_answers[] = {
      {200, "{}"}, {200, "[]"}, {200, R"({"friends": "ola"})"}, {500, R"({"error": "awaria"})"},
      {200, "<html>", "text/html"}};
  for (const auto& bad : bad_answers) {
    SCOPED_TRACE(bad.body);
    // The previous round left a bad answer behind, and this round's new manager first needs a good
    // list to hold on to.
    server_.answer(ALA_FRIENDS, ALA_LISTS);
    SocialManager social(file_lock_, options());
    ASSERT_EQ(social.get_friends().size(), 1u);
    server_.answer(ALA_FRIENDS, bad);
    // One second past the ten, so both reads below have to try the server.
    clock_.advance(11s);
    server_.forget_requests();
    EXPECT_EQ(names(social.get_friends(), "username"), std::vector<std::string>{"ola"});
    EXPECT_EQ(names(social.get_pending_invites(), "from"), std::vector<std::string>{"ewa"});
    // The failure did not count as a fetch: the next read asks again.
    EXPECT_EQ(server_.count(ALA_FRIENDS), 2u);
  }
}

TEST_F(SocialManagerTest, ListsBelongToTheirUser) {
  SocialManager social(file_lock_, options());
  ASSERT_EQ(social.get_friends().size(), 1u);

  sign_in("ewa");  // ewa's list cannot be fetched: she must not see ala's
  // The cached list is still fresh, but it is ala's. The server has no answer for ewa's path and
  // returns 404, so the result is empty rather than the old list.
  EXPECT_TRUE(social.get_friends().empty());
  EXPECT_TRUE(social.refresh().empty());
  EXPECT_TRUE(social.get_pending_invites().empty());
  EXPECT_FALSE(social.cached_friend("ola"));

  sign_in(std::nullopt);
  server_.forget_requests();
  // Without a name there is no path to ask for: even a forced read sends nothing.
  EXPECT_TRUE(social.get_friends(true).empty());
  EXPECT_TRUE(social.get_pending_invites().empty());
  EXPECT_TRUE(server_.requests().empty());

  sign_in("ala");
  EXPECT_EQ(social.get_friends().size(), 1u);  // still ala's, still fresh
  social.clear_caches();                       // signed out
  // With the server gone, a read can only return what is cached, so an empty result shows that
  // clear_caches dropped lists that were still fresh.
  server_.stop();
  EXPECT_TRUE(social.get_friends().empty());
  EXPECT_TRUE(social.get_pending_invites().empty());
}

TEST_F(SocialManagerTest, TheLoopRefreshesOnlyWhenTheListIsOlderThanThirtySeconds) {
  auto o = options();
  // The loop wakes every real millisecond, but the age it checks comes from the manual clock. Many
  // wake-ups therefore pass while the list does not age at all.
  o.poll_wake_interval = 1ms;
  SocialManager social(file_lock_, o);
  social.start();
  social.start();  // already running: no second loop
  ASSERT_TRUE(eventually([&] { return server_.count(ALA_FRIENDS) == 1; }));
  // Each wake-up reads the name, so a growing counter proves the loop is running while the request
  // count stays at one.
  const int reads = name_reads_;
  ASSERT_TRUE(eventually([&] { return name_reads_ > reads + 5; }));  // several wake-ups later
  EXPECT_EQ(server_.count(ALA_FRIENDS), 1u);

  server_.answer(ALA_FRIENDS, {200, R"({"friends": [{"username": "ewa"}]})"});
  clock_.advance(31s);
  // No caller reads the lists here, so ewa can only appear through the loop's own refresh.
  ASSERT_TRUE(eventually([&] { return social.cached_friend("ewa").has_value(); }));
  EXPECT_EQ(server_.count(ALA_FRIENDS), 2u);

  // A failing refresh is retried at every wake-up until one succeeds.
  server_.answer(ALA_FRIENDS, {503, ""});
  clock_.advance(31s);
  // Two requests were made before, so five means at least three failed tries. The clock stands
  // still meanwhile: a failure must not renew the list's age.
  ASSERT_TRUE(eventually([&] { return server_.count(ALA_FRIENDS) >= 5; }));

  social.stop();
  EXPECT_FALSE(social.is_running());
  const std::size_t seen = server_.count(ALA_FRIENDS);
  // The last successful fetch is 31 s old by the manual clock, past the ten-second limit, so this
  // read sends exactly one request.
  social.get_friends();  // the caller's own read still works
  EXPECT_EQ(server_.count(ALA_FRIENDS), seen + 1);
}

TEST_F(SocialManagerTest, StoppingGivesUpTheLoopsRequestInFlight) {
  auto o = options();
  o.connect_timeout = 60s;  // longer than the test waits: only stopping ends the request
  o.read_timeout = 60s;
  SocialManager social(file_lock_, o);
  server_.hold();
  social.start();
  // The server records a request before making it wait, so a count of one means the loop is now
  // blocked on an answer that will not come.
  ASSERT_TRUE(eventually([&] { return server_.count(ALA_FRIENDS) == 1; }));
  // Run on another thread so that a stop() that hangs shows up as a failed wait after 10 s instead
  // of blocking the test.
  auto stopped = std::async(std::launch::async, [&] { social.stop(); });
  EXPECT_EQ(stopped.wait_for(10s), std::future_status::ready);
  // Must come before the last wait: if stop() did hang, answering the held request is what lets it
  // finish.
  server_.release();
  stopped.wait();
}

TEST_F(SocialManagerTest, AddingAFriend) {
  SocialManager social(file_lock_, options());
  server_.answer("POST /api/friends/add", {200, ""});
  // An empty body with status 200 is a success and is handed on as an empty object.
  EXPECT_EQ(social.add_friend("ola"), (std::pair<bool, Json>{true, Json::object()}));
  // Json is the ordered variant, so this comparison fixes the order of the keys as well as their
  // values.
  EXPECT_EQ(Json::parse(server_.requests().back().body), (Json{{"fromUser", "ala"}, {"toUser", "ola"}}));
  EXPECT_EQ(server_.requests().back().get_header_value("Authorization"), "Bearer sekret");

  server_.forget_requests();
  // Names are compared without regard to case, so ALA is ala herself, and she is refused before
  // any request is made.
  EXPECT_EQ(social.add_friend("ALA").second, (Json{{"error", "Nie możesz dodać samego siebie"}}));
  EXPECT_TRUE(server_.requests().empty());

  server_.answer("POST /api/friends/add", {404, R"({"error": "Nie znaleziono użytkownika"})"});
  EXPECT_EQ(social.add_friend("zenek"),
            (std::pair<bool, Json>{false, {{"error", "Nie znaleziono użytkownika"}}}));
  // With no error text in the body, the message falls back to the status code.
  server_.answer("POST /api/friends/add", {500, ""});
  EXPECT_EQ(social.add_friend("zenek").second, (Json{{"error", "HTTP 500"}}));

  sign_in(std::nullopt);
  EXPECT_EQ(social.add_friend("ola").second, (Json{{"error", "Zaloguj się"}}));
}

TEST_F(SocialManagerTest, PostsThatGetNoAnswerSayWhy) {
  auto o = options();
  o.read_timeout = 300ms;
  SocialManager social(file_lock_, o);
  server_.hold();
  const auto timed_out = social._api_post(server_.origin() + "/api/friends/add", {{"x", 1}});
  // A read time-out has no HTTP status of its own; it is reported as 408 with a text made on the
  // client's side.
  EXPECT_EQ(timed_out, (std::pair<long, std::optional<Json>>{408, Json{{"error", "Timeout - spróbuj ponownie"}}}));
  EXPECT_EQ(social.add_friend("ola").second, (Json{{"error", "Timeout - spróbuj ponownie"}}));
  // Later requests would otherwise be held too and run into the 300 ms time-out.
  server_.release();

  server_.answer("POST /api/friends/add", {200, "nie json", "text/plain"});
  // The server said 200, but a body that is not JSON turns the status into 0, so a caller testing
  // for 200 does not take it for success.
  EXPECT_EQ(social._api_post(server_.origin() + "/api/friends/add", {}).first, 0);

  const std::string closed = server_.origin();
  server_.stop();
  // A second manager aimed at the address just closed: the connection fails outright, which gives
  // a different text from a time-out.
  EXPECT_EQ(SocialManager(file_lock_, options(closed)).add_friend("ola").second,
            (Json{{"error", "Brak połączenia z internetem. Sprawdź połączenie."}}));
}

TEST_F(SocialManagerTest, AnsweringAndRemovingRefreshTheLists) {
  SocialManager social(file_lock_, options());
  server_.answer("POST /api/friends/respond", {200, ""});
  server_.answer("DELETE /api/friends/remove", {200, ""});
  EXPECT_TRUE(social.respond_invite("ewa", true));
  EXPECT_EQ(Json::parse(server_.requests().front().body),
            (Json{{"username", "ala"}, {"fromUser", "ewa"}, {"accept", true}}));
  EXPECT_TRUE(social.remove_friend("ola"));
  // The recorded order is respond, list, remove, list, so the removal sits at index 2.
  EXPECT_EQ(Json::parse(server_.requests()[2].body), (Json{{"username", "ala"}, {"friendName", "ola"}}));
  EXPECT_EQ(server_.count(ALA_FRIENDS), 2u);  // each success refreshed

  server_.answer("POST /api/friends/respond", {404, R"({"error": "brak"})"});
  server_.answer("DELETE /api/friends/remove", {404, R"({"error": "brak"})"});
  EXPECT_FALSE(social.respond_invite("ewa", false));
  EXPECT_FALSE(social.remove_friend("ola"));
  // Refused requests change nothing on the server, so the lists are not fetched again.
  EXPECT_EQ(server_.count(ALA_FRIENDS), 2u);
}

TEST_F(SocialManagerTest, HistoryTellsAFailureFromAnEmptyConversation) {
  const std::string path = "GET /api/chat/ala/o/la";  // the name "o/la" travels as one segment
  struct Case {
    const char* name;
    SocialServer::Answer answer;
    std::size_t messages;
    std::optional<std::int64_t> total;
    std::string error;
  };
  // The page holds one object and a bare 7; the 7 is dropped, leaving one message while the total
  // stays 120. A total that is text reads as no total. An empty messages list is a valid
  // conversation, but an object without messages is an error.
  const Case cases[] = {
      {"page", {200, R"({"messages": [{"sender": "ola", "content": "hej", "timestamp": "t"}, 7],
                         "total": 120})"}, 1, 120, ""},
      {"empty conversation", {200, R"({"messages": []})"}, 0, std::nullopt, ""},
      {"no total", {200, R"({"messages": [{"sender": "ola"}], "total": "dużo"})"}, 1, std::nullopt, ""},
      {"empty object", {200, "{}"}, 0, std::nullopt, "Nieprawidłowa odpowiedź serwera"},
      {"refused", {403, R"({"error": "Brak dostępu"})"}, 0, std::nullopt, "Brak dostępu"},
      {"status only", {502, "<html>", "text/html"}, 0, std::nullopt, "HTTP 502"},
  };
  SocialManager social(file_lock_, options());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer(path, c.answer);
    const ChatHistory history = social.get_chat_history("o/la", 50, 100);
    EXPECT_EQ(history.messages.size(), c.messages);
    EXPECT_EQ(history.total, c.total);
    EXPECT_EQ(history.error, c.error);
    EXPECT_EQ(history.failed(), !c.error.empty());
  }
  // The target is the raw text as sent, unlike the decoded path used for lookup. Only here can an
  // encoded slash be told from a path separator.
  const auto sent = server_.requests().back();
  EXPECT_EQ(sent.target, "/api/chat/ala/o%2Fla?limit=50&offset=100");

  server_.stop();
  EXPECT_EQ(social.get_chat_history("ola", 50, 0).error, "Brak połączenia z internetem. Sprawdź połączenie.");
}

TEST_F(SocialManagerTest, ASentMessageIsAppendedOnceToTheLocalCopy) {
  // A fixed wall time with microseconds makes the stored time stamp predictable to the last digit.
  clock_.set_wall_time(*parse_iso_local("2026-03-01T18:04:05.123456"));
  SocialManager social(file_lock_, options());
  server_.answer("POST /api/chat/send", {200, R"({"success": true})"});
  EXPECT_EQ(social.send_message("ola", "Zażółć 😀 \"gęślą\""), (std::pair<bool, std::string>{true, "Wysłano"}));
  EXPECT_EQ(Json::parse(server_.requests().back().body),
            (Json{{"fromUser", "ala"}, {"toUser", "ola"}, {"content", "Zażółć 😀 \"gęślą\""}}));
  const fs::path copy = home_ / "cache" / "chat_ala_ola.jsonl";
  // One JSON object per line, ended by a newline. Polish letters and the emoji stay as UTF-8; only
  // the quotes are escaped.
  EXPECT_EQ(read_file(copy),
            "{\"sender\": \"ala\", \"content\": \"Zażółć 😀 \\\"gęślą\\\"\", "
            "\"timestamp\": \"2026-03-01T18:04:05.123456\"}\n");

  // Refused sends leave the copy alone and say why.
  const std::pair<SocialServer::Answer, std::string> refusals[] = {
      {{403, R"({"error": "Możesz pisać tylko do znajomych"})"}, "Możesz pisać tylko do znajomych"},
      {{500, ""}, "HTTP 500"},
      {{500, R"({"message": "x"})"}, "HTTP 500"}};
  for (const auto& [answer, text] : refusals) {
    server_.answer("POST /api/chat/send", answer);
    EXPECT_EQ(social.send_message("ola", "druga"), (std::pair<bool, std::string>{false, text}));
  }
  const std::string lines = read_file(copy);
  // Each record ends with a newline, so one newline means that none of the three refused sends was
  // added.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
  EXPECT_FALSE(fs::exists(home_ / "cache" / "chat_ala_ewa.jsonl"));
}

TEST_F(SocialManagerTest, ASendWaitsForTheFriendsLockAndGivesUpWithoutARequest) {
  auto o = options();
  o.send_lock_timeout = 20ms;
  SocialManager social(file_lock_, o);
  server_.answer("POST /api/chat/send", {200, "{}"});
  // The key is built from both names and ends in .json, unlike the .jsonl copy on disk.
  ASSERT_TRUE(file_lock_.acquire("chat_ala_ola.json", 0ms));  // an earlier send still waits
  EXPECT_EQ(social.send_message("ola", "hej"),
            (std::pair<bool, std::string>{false, "Timeout - zbyt wiele równoczesnych operacji"}));
  // The lock is taken before the request, so giving up on it leaves nothing half sent.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(social.send_message("ewa", "hej").first);  // other friends are not held up

  file_lock_.release("chat_ala_ola.json");
  EXPECT_TRUE(social.send_message("ola", "hej").first);
  EXPECT_TRUE(social.send_message("ola", "hej").first);  // every send let the key go
}

TEST_F(SocialManagerTest, TheLocalCopyStaysInsideTheCacheFolder) {
  SocialManager social(file_lock_, options());
  const fs::path copy = social.chat_copy_path("a%la", "../../etc/x\\y\n");
  EXPECT_EQ(copy.parent_path(), home_ / "cache");
  // The percent sign is encoded as well (% becomes %25), so a name that already contains %2F
  // cannot share a file with one containing a slash. The dots may stay: without a separator they
  // do not lead to a parent folder.
  EXPECT_EQ(copy.filename(), "chat_a%25la_..%2F..%2Fetc%2Fx%5Cy%0A.jsonl");
  EXPECT_EQ(social.chat_copy_path("ala", "Óla 😀").filename(), "chat_ala_Óla 😀.jsonl");

  // A copy that cannot be written does not undo a send the server took.
  testing::ConsoleCapture console;
  // This works only while nothing has created the cache folder yet; chat_copy_path above just
  // computes names.
  std::ofstream(home_ / "cache");  // a file where the folder should be
  server_.answer("POST /api/chat/send", {200, "{}"});
  EXPECT_TRUE(social.send_message("ola", "hej").first);
  EXPECT_TRUE(console.contains("❌ Błąd zapisu lokalnej kopii: ")) << console.joined();
}

}  // namespace
}  // namespace zorvex
