// The friends, chat and group clients against the real stand-in server.
#include "core/time_text.h"
#include "demo_data.h"
#include "net/http_client.h"
#include "net/url.h"
#include "server/dev_server.h"
#include "social/group_chat_manager.h"
#include "social/social_manager.h"
#include "support/console_capture.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>

namespace zorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::DemoData;
using testing::TempDir;

// One registered account with clients of its own.
struct User {
  std::string name;
  // Bearer token from registration; tests pass it to send() to make raw requests as this account.
  std::string token;
  std::unique_ptr<SocialManager> social;
  std::unique_ptr<GroupChatManager> groups;
};

// A record without the key counts as holding an empty string, so it matches no real name.
bool has(const std::vector<Json>& records, const char* key, const std::string& value) {
  return std::any_of(records.begin(), records.end(),
                     [&](const Json& r) { return r.value(key, "") == value; });
}

// One server and one clock serve the whole suite, so accounts, friendships and groups made by one
// test still exist in the next. Tests stay apart because make_user never hands out the same name
// twice. The cache folder, the file lock and the HTTP client are new for each test.
class SocialContractTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    clock_ = std::make_unique<testing::ManualClock>();
    auto options = DemoData::server_options(*folder_ / "deployment.json");
    // The server gets a raw pointer, so the clock is created before it and must outlive it.
    options.clock = clock_.get();
    server_ = std::make_unique<devserver::DevServer>(options);
    const auto started = server_->start();
    ASSERT_TRUE(started.ok) << started.error;
    // Clients must know the server's own certificate authority before the first request of a test
    // goes out.
    net::set_ca_bundle(server_->ca_file().string());
  }
  static void TearDownTestSuite() {
    // The server goes first: it holds the pointer to the clock, and its deployment file lies in
    // the folder.
    server_.reset();
    clock_.reset();
    folder_.reset();
  }

  // Registers the account over HTTP, then builds both clients around the token from the answer.
  // The counter is static because the server remembers names across tests: the first two calls for
  // "anna" and "bartek" give anna1 and bartek2.
  User make_user(const std::string& stem) {
    static std::atomic<int> counter = 0;
    User user;
    user.name = stem + std::to_string(++counter);
    const auto answer = http_.send(net::Request::post_json(
        server_->origin() + "/api/auth/register", {{"username", user.name}, {"password", "tajne1"}}));
    // Not fatal, because gtest's ASSERT macros need a function that returns void. After a failed
    // registration the token is read as an empty string where the answer has none.
    EXPECT_EQ(answer.status, 200) << answer.body;
    user.token = answer.json().value_or(Json::object()).value("token", "");
    // The token is captured by value: the clients keep this function after make_user has returned,
    // when a reference to the local user could dangle. The username function below copies the name
    // for the same reason.
    const auto headers = [token = user.token] {
      return net::HeaderMap{{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    };
    // Accounts of one test are given the same file lock but a cache folder each, so the local chat
    // copies of two users do not mix.
    user.social = std::make_unique<SocialManager>(file_lock_, SocialManager::Options{
        .api_url = server_->origin(),
        .headers = headers,
        .username = [name = user.name] { return std::optional<std::string>(name); },
        .cache_dir = home_ / user.name,
        .clock = clock_.get()});
    user.groups = std::make_unique<GroupChatManager>(GroupChatManager::Options{
        .api_url = server_->origin(), .headers = headers, .clock = clock_.get()});
    return user;
  }

  // Takes the request by value, so adding the header leaves the caller's object as it was and one
  // request can be sent under several tokens. An empty token leaves the Authorization header out,
  // which is how the tests ask without an account.
  net::Response send(net::Request request, const std::string& token) {
    if (!token.empty()) request.headers.set("Authorization", "Bearer " + token);
    return http_.send(request);
  }
  static std::string url(std::initializer_list<std::string_view> segments) {
    return net::url_with_segments(server_->origin(), segments);
  }

  // Held by pointer so that the suite's set-up and tear-down decide when each is made and
  // destroyed, not static initialisation order.
  static inline std::unique_ptr<TempDir> folder_;
  static inline std::unique_ptr<testing::ManualClock> clock_;
  static inline std::unique_ptr<devserver::DevServer> server_;
  TempDir home_;
  ChatFileLock file_lock_;
  net::HttpClient http_;
  testing::ConsoleCapture console_;
};

TEST_F(SocialContractTest, TwoAccountsBefriendEachOtherAndChat) {
  User anna = make_user("anna"), bartek = make_user("bartek");
  EXPECT_EQ(anna.social->add_friend(bartek.name).first, true);
  EXPECT_FALSE(anna.social->add_friend(bartek.name).first);  // already invited: the server's words
  EXPECT_FALSE(anna.social->add_friend("nikt-taki").first);

  ASSERT_TRUE(has(bartek.social->get_pending_invites(), "from", anna.name));
  EXPECT_TRUE(has(bartek.social->get_pending_invites(), "from", "Kasia"));  // the demo greeting
  ASSERT_TRUE(bartek.social->respond_invite(anna.name, true));
  // Answering an invitation uses it up; it no longer shows as pending.
  EXPECT_FALSE(has(bartek.social->get_pending_invites(), "from", anna.name));
  const auto friends = anna.social->get_friends(true);
  ASSERT_EQ(friends.size(), 1u);
  // The whole record is compared, so a friend who is online must carry no further key such as
  // lastSeen.
  EXPECT_EQ(friends[0], (Json{{"username", bartek.name}, {"status", "online"}}));

  EXPECT_EQ(anna.social->send_message(bartek.name, "Cześć 😀"), (std::pair<bool, std::string>{true, "Wysłano"}));
  // The clock only moves when told to. One second before each reply gives the five messages
  // different times, and so a definite order for the paging checks.
  for (int i = 1; i <= 4; ++i) {
    clock_->advance(1s);
    ASSERT_TRUE(bartek.social->send_message(anna.name, "odp " + std::to_string(i)).first);
  }
  // Anna's local copy has one JSON record per line, in a file named like chat_anna1_bartek2.jsonl.
  // It holds just the message she sent: she has not asked for the history yet, so bartek's four
  // replies are not in it.
  std::ifstream copy(home_ / anna.name / ("chat_" + anna.name + "_" + bartek.name + ".jsonl"));
  std::string line;
  ASSERT_TRUE(std::getline(copy, line));
  EXPECT_EQ(Json::parse(line)["content"], "Cześć 😀");
  EXPECT_FALSE(std::getline(copy, line));

  // Paging: the newest page first, `offset` reaches back, `total` counts all.
  const ChatHistory newest = anna.social->get_chat_history(bartek.name, 2, 0);
  ASSERT_FALSE(newest.failed()) << newest.error;
  // One message from anna and four replies.
  EXPECT_EQ(newest.total, 5);
  ASSERT_EQ(newest.messages.size(), 2u);
  // Within a page the order is oldest to newest: a limit of 2 at offset 0 gives "odp 3", then "odp
  // 4".
  EXPECT_EQ(newest.messages[1]["content"], "odp 4");
  EXPECT_EQ(newest.messages[0]["content"], "odp 3");
  // Offset 4 skips the four replies, so one message is left and the page is shorter than its limit
  // of 2.
  const ChatHistory oldest = anna.social->get_chat_history(bartek.name, 2, 4);
  ASSERT_EQ(oldest.messages.size(), 1u);
  EXPECT_EQ(oldest.messages[0]["sender"], anna.name);
  // An offset beyond the five messages gives an empty page.
  EXPECT_TRUE(anna.social->get_chat_history(bartek.name, 50, 10).messages.empty());

  const auto batch = send(net::Request::post_json(url({"api", "chat", "batch"}),
                                                  {{"username", anna.name}, {"friends", {bartek.name, "nikt"}}}),
                          anna.token)
                         .json();
  ASSERT_TRUE(batch);
  EXPECT_EQ((*batch)["messages_by_friend"][bartek.name].size(), 5u);
  // A name without a conversation still gets its key, with an empty array.
  EXPECT_EQ((*batch)["messages_by_friend"]["nikt"], Json::array());

  // A friend not seen for a while is offline, with the time of the last sighting.
  clock_->advance(2min);
  // Bartek last made a request when he sent his fourth reply, two minutes ago on the manual clock.
  const auto later = anna.social->get_friends(true);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0]["status"], "offline");
  EXPECT_TRUE(parse_iso_local(later[0].value("lastSeen", "")));

  EXPECT_TRUE(anna.social->remove_friend(bartek.name));
  EXPECT_TRUE(anna.social->get_friends().empty());
  // Removal ends the friendship on both sides: anna removed bartek, and it is bartek who can no
  // longer write.
  EXPECT_EQ(bartek.social->send_message(anna.name, "halo?"),
            (std::pair<bool, std::string>{false, "Możesz pisać tylko do znajomych"}));
}

TEST_F(SocialContractTest, DemoFriendsAcceptAndAnswerAMomentLater) {
  User ewa = make_user("ewa");
  ASSERT_TRUE(ewa.social->add_friend("Kasia").first);
  // The clock has not moved since the invitation, so the demo account accepts at once.
  EXPECT_TRUE(has(ewa.social->get_friends(true), "username", "Kasia"));
  ASSERT_TRUE(ewa.social->send_message("Kasia", "Hej Kasia!").first);
  // The answer waits for the clock: one message now, two after three seconds. Without this check,
  // a reply that came immediately would pass as well.
  EXPECT_EQ(ewa.social->get_chat_history("Kasia", 50, 0).messages.size(), 1u);
  clock_->advance(3s);
  const auto history = ewa.social->get_chat_history("Kasia", 50, 0);
  ASSERT_EQ(history.messages.size(), 2u);
  EXPECT_EQ(history.messages[1]["sender"], "Kasia");
}

TEST_F(SocialContractTest, AGroupFromCreationToLeaving) {
  User owner = make_user("zalozyciel"), guest = make_user("gosc");
  auto [created, group] = owner.groups->create_group(owner.name, "  Ekipa  ");
  ASSERT_TRUE(created) << group.dump();
  const std::string id = group.value("id", "");
  // A missing id is read as an empty string and fails here, before it is used to build requests.
  EXPECT_TRUE(id.starts_with("g-")) << id;
  // The spaces around the name given above are gone; the message " Siema! " below is trimmed in
  // the same way.
  EXPECT_EQ(group["name"], "Ekipa");
  EXPECT_EQ(group["owner"], owner.name);

  EXPECT_EQ(owner.groups->send_invite(id, owner.name, guest.name),
            (std::pair<bool, std::string>{true, "Zaproszenie wysłane"}));
  const auto invites = guest.groups->get_pending_invites(guest.name);
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0], (Json{{"groupId", id}, {"groupName", "Ekipa"}, {"invitedBy", owner.name}}));
  EXPECT_EQ(guest.groups->accept_invite(id, guest.name), (std::pair<bool, std::string>{true, "Dołączono do grupy"}));
  EXPECT_TRUE(guest.groups->get_pending_invites(guest.name).empty());
  // An invitation to someone who already joined is refused, and the text names that user.
  EXPECT_EQ(owner.groups->send_invite(id, owner.name, guest.name).second, guest.name + " jest już członkiem grupy");

  EXPECT_TRUE(owner.groups->is_admin(id, owner.name));
  EXPECT_TRUE(owner.groups->is_owner(id, owner.name));
  EXPECT_TRUE(guest.groups->is_member(id, guest.name));
  EXPECT_FALSE(guest.groups->is_admin(id, guest.name));
  // Owner and guest make two. at(0) throws on an empty list, which fails the test instead of
  // reading past the end.
  EXPECT_EQ(guest.groups->get_user_groups(guest.name, true).at(0)["memberCount"], 2);

  const auto [posted, record] = guest.groups->send_message(id, guest.name, " Siema! ");
  ASSERT_TRUE(posted);
  EXPECT_EQ(record.value()["content"], "Siema!");
  const auto messages = owner.groups->get_chat_history(id, 100, true);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["sender"], guest.name);

  EXPECT_FALSE(guest.groups->remove_member(id, guest.name, owner.name).first);  // not an admin
  EXPECT_FALSE(owner.groups->leave_group(id, owner.name).first);                // the owner deletes
  // Leaving is open to a plain member, while the owner was just refused and ends the group with
  // delete_group further down.
  EXPECT_EQ(guest.groups->leave_group(id, guest.name), (std::pair<bool, std::string>{true, "Opuszczono grupę"}));
  EXPECT_TRUE(guest.groups->get_user_groups(guest.name).empty());
  EXPECT_TRUE(guest.groups->get_group_members(id, true).empty());  // no longer a member: refused

  // "Ekipa" still exists, so this is the owner's second group and the next one goes over the limit
  // of 2. Deleting "Ekipa" has to come after that check; it leaves the single group counted at the
  // end.
  ASSERT_TRUE(owner.groups->create_group(owner.name, "Druga").first);
  EXPECT_EQ(owner.groups->create_group(owner.name, "Trzecia").second, "Osiągnięto limit 2 grup na użytkownika");
  EXPECT_EQ(owner.groups->delete_group(id, owner.name), (std::pair<bool, std::string>{true, "Grupa usunięta"}));
  // Sent as a raw request because the status itself matters: a deleted group is not found even for
  // its former owner.
  EXPECT_EQ(send(net::Request::get(url({"api", "groups", id, "details"})), owner.token).status, 404);
  EXPECT_EQ(owner.groups->get_user_groups(owner.name).size(), 1u);
}

TEST_F(SocialContractTest, NoAccountActsForAnother) {
  User anna = make_user("anna"), bartek = make_user("bartek");
  // The group is real and belongs to bartek, so a refusal cannot come from an unknown id.
  auto [created, group] = bartek.groups->create_group(bartek.name, "Bartka");
  ASSERT_TRUE(created);
  const std::string id = group["id"];
  const std::string& b = bartek.name;
  // Nearly every request names bartek as the one acting or being read, while the token it is sent
  // with belongs to anna. The last names nobody and relies on membership alone. A new endpoint
  // that takes a user name belongs in this table.
  const net::Request requests[] = {
      net::Request::get(url({"api", "friends", b})),
      net::Request::post_json(url({"api", "friends", "add"}), {{"fromUser", b}, {"toUser", anna.name}}),
      net::Request::post_json(url({"api", "friends", "respond"}),
                              {{"username", b}, {"fromUser", anna.name}, {"accept", true}}),
      net::Request::delete_json(url({"api", "friends", "remove"}), {{"username", b}, {"friendName", anna.name}}),
      net::Request::get(url({"api", "chat", b, anna.name})),
      net::Request::post_json(url({"api", "chat", "send"}),
                              {{"fromUser", b}, {"toUser", anna.name}, {"content", "x"}}),
      net::Request::post_json(url({"api", "chat", "batch"}), {{"username", b}, {"friends", Json::array()}}),
      net::Request::get(url({"api", "groups", b})),
      net::Request::get(url({"api", "groups", "invites", b})),
      net::Request::post_json(url({"api", "groups", "create"}), {{"owner", b}, {"name", "Cudza"}}),
      net::Request::post_json(url({"api", "groups", "invite"}),
                              {{"groupId", id}, {"invitedBy", b}, {"targetUser", anna.name}}),
      net::Request::post_json(url({"api", "groups", "accept"}), {{"groupId", id}, {"username", b}}),
      net::Request::post_json(url({"api", "groups", "reject"}), {{"groupId", id}, {"username", b}}),
      net::Request::post_json(url({"api", "groups", "leave"}), {{"groupId", id}, {"username", b}}),
      net::Request::delete_json(url({"api", "groups", id, "members", b}), {{"admin", b}}),
      net::Request::delete_json(url({"api", "groups", id}), {{"owner", b}}),
      net::Request::post_json(url({"api", "groups", id, "messages"}), {{"sender", b}, {"content", "x"}}),
      net::Request::get(url({"api", "groups", id, "members"})),  // anna is no member
  };
  for (const net::Request& request : requests) {
    SCOPED_TRACE(request.url);
    // Each request goes out twice: with anna's valid token it must be 403, known but not allowed,
    // and without a token 401.
    const auto as_anna = send(request, anna.token);
    EXPECT_EQ(as_anna.status, 403) << as_anna.body;
    const auto body = as_anna.json();
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->contains("error"));
    // Group answers must also carry success set to false; for friends and chat the error key is
    // enough.
    if (request.url.find("/groups/") != std::string::npos) EXPECT_EQ((*body)["success"], false);
    EXPECT_EQ(send(request, "").status, 401);
  }
  EXPECT_TRUE(bartek.groups->get_group_info(id, true));  // nothing was done to bartek's group
}

TEST_F(SocialContractTest, ANotificationDocumentIsKeptWholeForItsOwnerOnly) {
  User anna = make_user("anna"), bartek = make_user("bartek");
  const std::string path = url({"api", "notifications", anna.name});
  EXPECT_EQ(send(net::Request::get(path), anna.token).status, 404) << "none before the first save";

  // server_note stands for a key the server does not know; it must come back like the rest.
  const Json document = {{"username", anna.name},
                         {"notifications", {{"messages", Json::object()}, {"invites", {"ewa"}},
                                            {"games", Json::array()}, {"read", Json::array()}}},
                         {"last_check", "2026-03-01T18:04:05"},
                         {"version", "1.0"},
                         {"server_note", {{"kept", true}}}};
  const auto saved = send(net::Request::post_json(path, document), anna.token);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json().value_or(Json()).value("success", false), true);

  const auto read = send(net::Request::get(path), anna.token);
  ASSERT_EQ(read.status, 200) << read.body;
  // The saved document comes back under "data". An answer that is not JSON turns into null, whose
  // "data" is null too, so the comparison fails cleanly.
  EXPECT_EQ(read.json().value_or(Json())["data"], document) << "unknown keys stay";

  struct Case {
    net::Request request;
    // Whose token to send: "anna", "bartek" or empty for none. It is a label so that a failure
    // message can show it in place of the token.
    const char* token_of;
    long status;
  };
  // The second case would replace anna's document if it were accepted, and the last has the right
  // token but an array where an object is needed.
  const Case refused[] = {
      {net::Request::get(path), "bartek", 403},
      {net::Request::post_json(path, Json{{"username", anna.name}}), "bartek", 403},
      {net::Request::get(path), "", 401},
      {net::Request::post_json(path, Json::array()), "anna", 400},
  };
  for (const auto& c : refused) {
    const std::string token = std::string(c.token_of) == "anna"     ? anna.token
                              : std::string(c.token_of) == "bartek" ? bartek.token
                                                                    : std::string();
    EXPECT_EQ(send(c.request, token).status, c.status) << c.request.url << " " << c.token_of;
  }
  EXPECT_EQ(send(net::Request::get(path), anna.token).json().value_or(Json())["data"], document)
      << "a refused save changes nothing";
}

}  // namespace
}  // namespace zorvex
