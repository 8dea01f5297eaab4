/*
 * Answers the direct-message requests: sending a message, paging through one conversation and
 * fetching the newest messages of several friends at once. One ChatArea serves the three routes,
 * and its stores work on the context's database. Each handler resolves the caller with acting_as
 * before it touches stored messages. Messages are stored with a time in microseconds and reads
 * pass the current time, which is how a demo friend's reply can be stored at once yet appear
 * later.
 */
#include "core/time_text.h"
#include "server/area_route.h"
#include "server/handler_files.h"
#include "server/json_reply.h"
#include "server/path_match.h"
#include "server/social_access.h"
#include "state/chat_store.h"
#include "state/demo_friends.h"
#include "state/friend_store.h"

#include <memory>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t MAX_PAGE = 500;
constexpr std::size_t MAX_OFFSET = 1'000'000'000;
// The newest messages of each friend that one batch answer carries.
constexpr std::size_t BATCH_MESSAGES = 20;
constexpr std::size_t MAX_BATCH_FRIENDS = 100;

// Whole microseconds since the clock's epoch, the unit used both for storing a message and for the
// cutoff of a read. Finer fractions are dropped.
std::int64_t microseconds(SystemTime time) {
  return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

Json messages_json(const std::vector<ChatMessage>& messages) {
  Json list = Json::array();
  for (const ChatMessage& message : messages) list.push_back(chat_message_json(message));
  return list;
}

// The checks that take `res` write the error answer themselves, so a handler that gets an empty
// result just returns. The area keeps a reference to the context, which must outlive it.
struct ChatArea {
  ServerContext& context;
  SocialAccess access;
  FriendStore friends;
  ChatStore chats;
  DemoFriends demo;

  explicit ChatArea(ServerContext& c)
      : context(c), access(c.db, c.accounts, c.clock), friends(c.db), chats(c.db), demo(c.db, c.accounts) {}

  // GET /api/chat/{me}/{friend}?limit=&offset=: newest page first.
  void history(const httplib::Request& req, httplib::Response& res) {
    const auto values = match_path(req, {"api", "chat", "{}", "{}"});
    if (!values) return reply_error(res, 404, "Nie znaleziono zasobu");
    const auto me = access.acting_as(req, res, (*values)[0]);
    if (!me) return;
    // A missing limit is passed on to the store as empty, while a missing offset becomes 0.
    std::optional<std::size_t> limit, offset;
    if (!read_count(req, "limit", MAX_PAGE, limit, res) ||
        !read_count(req, "offset", MAX_OFFSET, offset, res))
      return;
    const auto other = access.other_account((*values)[1], res);
    if (!other) return;
    const auto page = chats.page(me->id, other->id, limit, offset.value_or(0),
                                 microseconds(context.clock.now()));
    reply_json(res, 200, {{"messages", messages_json(page.messages)}, {"total", page.total}});
  }

  void send(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto fields = required_texts(*body, {"fromUser", "toUser"}, res);
    if (!fields) return;
    const auto& [from, to] = *fields;
    const auto content = read_message_content(*body, res);
    if (!content) return;
    const auto me = access.acting_as(req, res, from);
    if (!me) return;
    const auto other = access.other_account(to, res);
    if (!other) return;
    // Friendship is required for sending only; history reads a conversation without asking for it.
    if (!friends.are_friends(me->id, other->id))
      return reply_error(res, 403, "Możesz pisać tylko do znajomych");

    // One reading of the clock feeds both the timestamp text and the microsecond time, so the two
    // cannot disagree.
    const SystemTime now = context.clock.now();
    const ChatMessage message{me->username, *content, iso_local(now)};
    chats.add(me->id, other->id, message.content, message.timestamp, microseconds(now));
    if (demo.is_demo(other->id)) {
      // The answer is stored at once but delivered only when its time comes.
      const SystemTime due = now + DemoFriends::REPLY_DELAY;
      // The message added above is already counted, so subtracting 1 gives an index from zero: the
      // first message asks for reply(0), the third for reply(2). Moving this before that add would
      // shift the index.
      chats.add(other->id, me->id, DemoFriends::reply(chats.sent_count(me->id, other->id) - 1),
                iso_local(due), microseconds(due));
    }
    reply_json(res, 200, {{"success", true}, {"message", chat_message_json(message)}});
  }

  // POST /api/chat/batch {username, friends}: the newest messages with each friend named.
  void batch(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto username = required_text(*body, "username", res);
    if (!username) return;
    const auto names = body->find("friends");
    if (names == body->end() || !names->is_array() || names->size() > MAX_BATCH_FRIENDS)
      return reply_error(res, 400, "Pole friends musi być listą nazw (najwyżej 100)");
    const auto me = access.acting_as(req, res, *username);
    if (!me) return;
    // One cutoff for the whole batch, so all the lists show the same moment.
    const std::int64_t now = microseconds(context.clock.now());
    Json by_friend = Json::object();
    for (const Json& name : *names) {
      if (!name.is_string()) return reply_error(res, 400, "Pole friends musi być listą nazw (najwyżej 100)");
      const auto other = context.accounts.find(name.get<std::string>());
      // An unknown name and a non-friend both get an empty list, so one stale name does not fail
      // the batch, whereas an entry that is not a string does. A name given twice is written twice
      // under one key.
      by_friend[name.get<std::string>()] =
          other && friends.are_friends(me->id, other->id)
              ? messages_json(chats.page(me->id, other->id, BATCH_MESSAGES, 0, now).messages)
              : Json::array();
    }
    reply_json(res, 200, {{"messages_by_friend", std::move(by_friend)}});
  }
};

}  // namespace

void register_chat_handlers(ServerContext& context) {
  auto area = std::make_shared<ChatArea>(context);
  context.routes.Post("/api/chat/send", area_route(area, &ChatArea::send));
  context.routes.Post("/api/chat/batch", area_route(area, &ChatArea::batch));
  // The wide pattern lets history split the path itself and answer a wrong shape with its own 404.
  context.routes.Get(R"(/api/chat/.+)", area_route(area, &ChatArea::history));
}

}  // namespace zorvex::devserver
