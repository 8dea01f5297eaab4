/*
 * Drives GroupChatManager against a local HTTPS server with canned answers and checks both what it
 * returns and which requests it sends. Reads of groups, invites, members, details and messages are
 * cached, and a manual clock decides when an entry is too old. Writes drop the entries they
 * affect, so the following read goes to the server again. The tests tell cached from fresh data by
 * counting requests, and override an answer by setting it again under the same method and path.
 */
#include "social/group_chat_manager.h"

#include "social_server.h"
#include "support/console_capture.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace zorvex {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::SocialServer;

// The count includes the first member, who is the only one with a role: for 3 the names are ala,
// gracz1 and gracz2.
std::string members_json(int count, const std::string& first = "ala") {
  Json members = Json::array();
  members.push_back({{"username", first}, {"role", "admin"}});
  for (int i = 1; i < count; ++i) members.push_back({{"username", "gracz" + std::to_string(i)}});
  return Json{{"members", members}}.dump();
}

class GroupChatManagerTest : public ::testing::Test {
 protected:
  // The client has to trust the fake server's certificate before any request. The answers describe
  // a small world that tests rely on: ala is in g1, owns it and is invited to g2, while ola has
  // neither groups nor invites.
  void SetUp() override {
    net::set_ca_bundle(testing::FakeHttpsServer::ca_file());
    server_.answer("GET /api/groups/ala", {200, R"({"groups": [{"id": "g1", "name": "Ekipa"}]})"});
    server_.answer("GET /api/groups/ola", {200, R"({"groups": []})"});
    server_.answer("GET /api/groups/invites/ala", {200, R"({"invites": [{"groupId": "g2"}]})"});
    server_.answer("GET /api/groups/invites/ola", {200, R"({"invites": []})"});
    server_.answer("GET /api/groups/g1/members", {200, members_json(3)});
    server_.answer("GET /api/groups/g1/details",
                   {200, R"({"success": true, "group": {"id": "g1", "owner": "ala"}})"});
  }

  // An empty origin means the fixture's server. The manager keeps a pointer to clock_, so it must
  // not outlive the fixture, and time moves only when a test advances it. The 300 ms limit keeps
  // the tests with a silent server short.
  GroupChatManager make(std::string origin = {}) {
    GroupChatManager::Options o;
    o.api_url = origin.empty() ? server_.origin() : origin;
    o.headers = [] { return net::HeaderMap{{"Authorization", "Bearer sekret"}}; };
    o.clock = &clock_;
    o.request_timeout = {1s, 300ms};
    o.short_timeout = {1s, 300ms};
    return GroupChatManager(o);
  }

  // Counts everything that is not a GET, so reads made while checking do not matter.
  std::size_t writes() {
    std::size_t count = 0;
    for (const auto& req : server_.requests()) count += req.method != "GET";
    return count;
  }

  SocialServer server_;
  testing::ManualClock clock_;
};

TEST_F(GroupChatManagerTest, ChecksOfItsOwnSendNoWriteRequest) {
  auto groups = make();
  const std::string name_rule = "Nazwa grupy musi mieć co najmniej 3 znaki";
  // Length is measured after trimming and in characters: "   ab  " leaves 2, and "\tą\n" leaves 1
  // although that letter takes two bytes.
  for (const char* name : {"ab", "   ab  ", "", "\tą\n"})
    EXPECT_EQ(groups.create_group("ala", name), (std::pair<bool, Json>{false, name_rule})) << name;
  EXPECT_TRUE(server_.requests().empty());  // the name needs no request at all

  // Two groups are already the limit, so a third is refused after this one read.
  server_.answer("GET /api/groups/ala", {200, R"({"groups": [{"id": "g1"}, {"id": "g2"}]})"});
  EXPECT_EQ(groups.create_group("ala", "Trzecia").second, "Osiągnięto limit 2 grup na użytkownika");

  const std::pair<std::string, std::string> refused_invites[] = {
      {"  ", "Podaj nazwę użytkownika"},
      {"ala", "Nie możesz zaprosić siebie"},
      {"gracz2", "gracz2 jest już członkiem grupy"}};
  for (const auto& [target, message] : refused_invites)
    EXPECT_EQ(groups.send_invite("g1", "ala", target), (std::pair<bool, std::string>{false, message}));
  // No time has passed on the clock since the gracz2 check read the members, so the refusal below
  // shows that an invite reads the list again instead of trusting the cached one.
  server_.answer("GET /api/groups/g1/members", {200, members_json(40)});
  EXPECT_EQ(groups.send_invite("g1", "ala", "nowy").second, "Osiągnięto limit 40 członków");

  EXPECT_EQ(groups.remove_member("g1", "ala", "ala").second,
            "Nie możesz usunąć siebie - użyj opcji 'Opuść grupę'");
  EXPECT_EQ(groups.send_message("g1", "ala", "  \n "), (std::pair<bool, std::optional<Json>>{false, std::nullopt}));
  // The refusals above may have cost reads, but nothing was sent that could change the server.
  EXPECT_EQ(writes(), 0u);
}

TEST_F(GroupChatManagerTest, EachWriteDropsTheEntriesItChanges) {
  server_.answer("POST /api/groups/create", {200, R"({"success": true, "group": {"id": "g9"}})"});
  for (const char* path : {"POST /api/groups/invite", "POST /api/groups/accept", "POST /api/groups/reject",
                           "POST /api/groups/leave", "DELETE /api/groups/g1",
                           "DELETE /api/groups/g1/members/ola"})
    server_.answer(path, {200, R"({"success": true})"});
  struct Case {
    const char* name;
    std::function<bool(GroupChatManager&)> write;
    std::set<std::string> asked_again;
  };
  // The paths are those that must be requested again after the write; the rest of the five reads
  // must still come from the cache. Removing a member touches the group lists of both the admin
  // and the removed user, and an invite touches the invites of the person invited, not of the
  // sender.
  const Case cases[] = {
      {"create", [](auto& g) { return g.create_group("ala", " Nowa ").first; }, {"/api/groups/ala"}},
      {"invite", [](auto& g) { return g.send_invite("g1", "ala", "ola").first; },
       {"/api/groups/invites/ola", "/api/groups/g1/members"}},
      {"accept", [](auto& g) { return g.accept_invite("g1", "ala").first; },
       {"/api/groups/ala", "/api/groups/invites/ala", "/api/groups/g1/members"}},
      {"reject", [](auto& g) { return g.reject_invite("g1", "ala"); }, {"/api/groups/invites/ala"}},
      {"remove", [](auto& g) { return g.remove_member("g1", "ala", "ola").first; },
       {"/api/groups/ala", "/api/groups/ola", "/api/groups/g1/members"}},
      {"leave", [](auto& g) { return g.leave_group("g1", "ala").first; },
       {"/api/groups/ala", "/api/groups/g1/members"}},
      {"delete", [](auto& g) { return g.delete_group("g1", "ala").first; },
       {"/api/groups/ala", "/api/groups/g1/members"}},
  };
  const auto read_all = [](GroupChatManager& g) {
    g.get_user_groups("ala");
    g.get_user_groups("ola");
    g.get_pending_invites("ala");
    g.get_pending_invites("ola");
    g.get_group_members("g1");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager starts with an empty cache, so one case cannot affect the next.
    auto groups = make();
    read_all(groups);
    ASSERT_TRUE(c.write(groups));
    // Clears the first round of reads and whatever the write itself requested, so that only the
    // second round is counted.
    server_.forget_requests();
    read_all(groups);
    std::set<std::string> asked;
    for (const auto& req : server_.requests()) asked.insert(req.path);
    // Equality works both ways: it fails when an entry was wrongly kept and also when too much was
    // dropped.
    EXPECT_EQ(asked, c.asked_again);
  }
}

TEST_F(GroupChatManagerTest, WritesSendTheirBodiesAndReadTheConfirmation) {
  auto groups = make();
  server_.answer("POST /api/groups/create", {200, R"({"success": true, "group": {"id": "g9", "name": "Nowa"}})"});
  // The server's group record is returned on success, and the name is sent trimmed.
  EXPECT_EQ(groups.create_group("ala", "  Nowa "), (std::pair<bool, Json>{true, {{"id", "g9"}, {"name", "Nowa"}}}));
  EXPECT_EQ(Json::parse(server_.requests().back().body), (Json{{"owner", "ala"}, {"name", "Nowa"}}));

  // The answer is registered under the decoded path, while the target checked below is the raw
  // one, where the percent sign has become %25.
  server_.answer("DELETE /api/groups/g1/members/o%la", {200, R"({"message": "Usunięto o%la"})"});
  EXPECT_EQ(groups.remove_member("g1", "ala", "o%la"), (std::pair<bool, std::string>{true, "Usunięto o%la"}));
  const auto removal = server_.requests().back();
  EXPECT_EQ(removal.target, "/api/groups/g1/members/o%25la");
  // This DELETE carries a JSON body, which tells the server who is asking.
  EXPECT_EQ(Json::parse(removal.body), (Json{{"admin", "ala"}}));
  EXPECT_EQ(removal.get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(removal.get_header_value("Authorization"), "Bearer sekret");

  server_.answer("DELETE /api/groups/g1", {200, "ok", "text/plain"});  // no JSON: the default text
  EXPECT_EQ(groups.delete_group("g1", "ala"), (std::pair<bool, std::string>{true, "Grupa usunięta"}));
  EXPECT_EQ(Json::parse(server_.requests().back().body), (Json{{"owner", "ala"}}));

  server_.answer("POST /api/groups/accept", {200, R"({"success": true})"});
  // The answer confirms success but has no message, so a default text is returned.
  EXPECT_EQ(groups.accept_invite("g2", "ala").second, "Dołączono do grupy");
  EXPECT_EQ(Json::parse(server_.requests().back().body), (Json{{"groupId", "g2"}, {"username", "ala"}}));
}

TEST_F(GroupChatManagerTest, RefusalsAndLostRequestsBecomeMessages) {
  struct Case {
    const char* name;
    SocialServer::Answer answer;
    std::string message;
  };
  // The reason is taken from the error field when there is one, otherwise from the status code. A
  // 200 whose body says success is false counts as a refusal too.
  const Case cases[] = {
      {"403 with a reason", {403, R"({"success": false, "error": "Brak uprawnień"})"}, "Brak uprawnień"},
      {"403 without JSON", {403, "Forbidden", "text/plain"}, "HTTP 403"},
      {"200 but not done", {200, R"({"success": false, "error": "Właściciel nie może wyjść"})"},
       "Właściciel nie może wyjść"},
      {"200, not done, no reason", {200, R"({"success": false})"}, "HTTP 200"},
  };
  auto groups = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer("DELETE /api/groups/g1/members/ola", c.answer);
    server_.answer("POST /api/groups/leave", c.answer);
    EXPECT_EQ(groups.remove_member("g1", "ala", "ola"), (std::pair<bool, std::string>{false, c.message}));
    EXPECT_EQ(groups.leave_group("g1", "ala"), (std::pair<bool, std::string>{false, c.message}));
  }
  server_.answer("POST /api/groups/reject", {404, "{}"});
  EXPECT_FALSE(groups.reject_invite("g1", "ala"));
  server_.answer("POST /api/groups/g1/messages", {500, "{}"});
  EXPECT_FALSE(groups.send_message("g1", "ala", "hej").first);

  testing::ConsoleCapture console;
  // From here the server accepts requests without answering, so calls end by the 300 ms timeout.
  server_.hold();
  EXPECT_EQ(groups.leave_group("g1", "ala").second, "Timeout - serwer nie odpowiada");
  EXPECT_FALSE(groups.send_message("g1", "ala", "hej").first);
  // send_message returns no text to its caller, so the reason is written to the console.
  EXPECT_TRUE(console.contains("Błąd send_message: Timeout - serwer nie odpowiada"));
  // Taken while the server still runs; after stop() nothing listens on that port, which gives a
  // connection error and not a timeout.
  const std::string closed = server_.origin();
  server_.stop();
  EXPECT_EQ(make(closed).leave_group("g1", "ala").second, "Błąd połączenia z serwerem");
  // A scheme the client does not handle is neither a timeout nor a connection error, so it gets
  // the general message.
  EXPECT_EQ(make("ftp://127.0.0.1:1").leave_group("g1", "ala").second,
            "Błąd sieci: Nieoczekiwany błąd połączenia");
}

TEST_F(GroupChatManagerTest, ReadsAreKeptForTheirLifetimeAndServedStaleWhenTheServerIsDown) {
  auto groups = make();
  ASSERT_EQ(groups.get_group_members("g1").size(), 3u);
  ASSERT_EQ(groups.get_user_groups("ala").size(), 1u);
  // Members read at 0 s are still fresh at 14 s. The forced read then renews them, and at 30 s
  // they are 16 s old and are requested again, so their lifetime lies between 14 s and 16 s.
  clock_.advance(14s);
  groups.get_group_members("g1");
  EXPECT_EQ(server_.count("GET /api/groups/g1/members"), 1u);
  // The second argument forces a request although the entry is still fresh.
  groups.get_group_members("g1", true);
  EXPECT_EQ(server_.count("GET /api/groups/g1/members"), 2u);
  clock_.advance(16s);
  groups.get_group_members("g1");
  EXPECT_EQ(server_.count("GET /api/groups/g1/members"), 3u);

  // Refused reads: members keep what they had, group lists come back empty.
  server_.answer("GET /api/groups/g1/members", {500, "{}"});
  server_.answer("GET /api/groups/ala", {500, "{}"});
  // Long enough for both entries to expire, so both calls really reach the refusing server.
  clock_.advance(31s);
  EXPECT_EQ(groups.get_group_members("g1").size(), 3u);
  EXPECT_TRUE(groups.get_user_groups("ala").empty());

  // Down: 20 s later the members read earlier are still served; so is the group list once stale.
  server_.answer("GET /api/groups/ala", {200, R"({"groups": [{"id": "g1"}]})"});
  // Both entries are renewed at the same moment, so the ages below count from here.
  groups.get_user_groups("ala", true);
  groups.get_group_members("g1", true);
  server_.stop();
  clock_.advance(20s);
  // At 20 s the members are past their lifetime, so this is the old list served because the
  // request failed.
  EXPECT_EQ(groups.get_group_members("g1").size(), 3u);
  testing::ConsoleCapture console;
  // The group list is now 31 s old. The console line proves that a request was tried before the
  // old list was returned.
  clock_.advance(11s);
  EXPECT_EQ(groups.get_user_groups("ala").size(), 1u);
  EXPECT_TRUE(console.contains("Błąd get_user_groups: Błąd połączenia z serwerem")) << console.joined();
  // This group was never read, so there is no old list to fall back on and the result is empty.
  EXPECT_TRUE(groups.get_group_members("g7").empty());
}

TEST_F(GroupChatManagerTest, RolesComeFromTheMembersAndTheDetails) {
  server_.answer("GET /api/groups/g1/members",
                 {200, R"({"members": [{"username": "ala", "role": "admin"}, {"username": "ola"},
                                       {"username": "ala", "role": "member"}]})"});
  auto groups = make();
  EXPECT_TRUE(groups.is_admin("g1", "ala"));  // the first record decides
  EXPECT_FALSE(groups.is_admin("g1", "ola"));
  EXPECT_FALSE(groups.is_admin("g1", "Ala"));  // names compare exactly
  EXPECT_TRUE(groups.is_member("g1", "ola"));
  EXPECT_FALSE(groups.is_member("g1", "ewa"));
  EXPECT_TRUE(groups.is_owner("g1", "ala"));
  EXPECT_FALSE(groups.is_owner("g1", "ola"));
  // Seven checks cost one request for the members and one for the details.
  EXPECT_EQ(server_.requests().size(), 2u);  // one read of each, from the cache afterwards

  // Success without a group object counts as no information, and so nobody is the owner.
  server_.answer("GET /api/groups/g3/details", {200, R"({"success": true})"});
  EXPECT_FALSE(groups.get_group_info("g3"));
  EXPECT_FALSE(groups.is_owner("g3", "ala"));
}

TEST_F(GroupChatManagerTest, MessagesAreReadWithTheirLimitAndSentTrimmed) {
  server_.answer("GET /api/groups/g1/messages",
                 {200, R"({"messages": [{"sender": "ola", "content": "hej", "timestamp": "t1"}]})"});
  server_.answer("POST /api/groups/g1/messages",
                 {200, R"({"success": true, "message": {"sender": "ala", "content": "cześć"}})"});
  auto groups = make();
  // Without a limit argument 100 messages are asked for.
  EXPECT_EQ(groups.get_chat_history("g1").size(), 1u);
  EXPECT_EQ(server_.requests().back().target, "/api/groups/g1/messages?limit=100");
  groups.get_chat_history("g1");
  // The repeated call was served from the cache, so the count has not moved.
  EXPECT_EQ(server_.requests().size(), 1u);
  groups.get_chat_history("g1", 20, true);
  EXPECT_EQ(server_.requests().back().target, "/api/groups/g1/messages?limit=20");

  // The text is trimmed before it is sent, and the record returned is the server's own.
  const auto [sent, record] = groups.send_message("g1", "ala", "  cześć \n");
  EXPECT_TRUE(sent);
  EXPECT_EQ(record, (Json{{"sender", "ala"}, {"content", "cześć"}}));
  EXPECT_EQ(Json::parse(server_.requests().back().body), (Json{{"sender", "ala"}, {"content", "cześć"}}));
  groups.get_chat_history("g1");  // the send dropped the kept messages
  // The first read, the forced one and the one after the send. The clock never moved, so age
  // cannot explain the third.
  EXPECT_EQ(server_.count("GET /api/groups/g1/messages"), 3u);
}

}  // namespace
}  // namespace zorvex
