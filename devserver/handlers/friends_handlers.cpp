/*
 * Answers the friend requests: listing friends with their presence, inviting, answering an
 * invitation and ending a friendship. Each handler resolves the caller through SocialAccess before
 * it changes anything, and for invitations, answers and removals the result from FriendStore picks
 * the reply. Listing is not a pure read: the first one also leaves the invitations from the demo
 * friends. Adding a demo friend skips the invitation and takes effect at once.
 */
#include "core/time_text.h"
#include "server/area_route.h"
#include "server/handler_files.h"
#include "server/json_reply.h"
#include "server/path_match.h"
#include "server/social_access.h"
#include "state/demo_friends.h"
#include "state/friend_store.h"

#include <fmt/format.h>

#include <memory>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;

// One instance serves the four routes and refers to the context, which must outlive it. An empty
// result from a check that takes `res` means the error is already written.
struct FriendsArea {
  ServerContext& context;
  SocialAccess access;
  FriendStore friends;
  DemoFriends demo;

  explicit FriendsArea(ServerContext& c)
      : context(c), access(c.db, c.accounts, c.clock), friends(c.db), demo(c.db, c.accounts) {}

  std::string now() const { return iso_local(context.clock.now()); }

  // A friend as the launcher reads it: online within the last minutes, else offline with the
  // time it was last seen, when known. Demo friends are always online.
  Json friend_json(const Account& account) {
    if (demo.is_demo(account.id) || access.is_online(account.id))
      return {{"username", account.username}, {"status", "online"}};
    // lastSeen is added only when it is known, so a reader must expect the key to be missing
    // rather than null. The stored epoch seconds are turned into the same local time text as the
    // other timestamps.
    Json record = {{"username", account.username}, {"status", "offline"}};
    if (const auto seen = access.last_seen(account.id))
      record["lastSeen"] = iso_local(from_epoch_seconds(static_cast<double>(*seen)));
    return record;
  }

  // Every account gets an invitation from each demo friend the first time it looks.
  void greet(const Account& account) {
    // Demo accounts get no invitations, and the short circuit keeps take_greeting from being
    // called for them. For others it is true only on the first look, so later listings do not
    // invite again.
    if (demo.is_demo(account.id) || !demo.take_greeting(account.id)) return;
    for (const Account& demo_friend : demo.accounts())
      friends.invite(demo_friend.id, account.id, now());
  }

  void list(const httplib::Request& req, httplib::Response& res) {
    const auto values = match_path(req, {"api", "friends", "{}"});
    if (!values) return reply_error(res, 404, "Nie znaleziono zasobu");
    const auto me = access.acting_as(req, res, (*values)[0]);
    if (!me) return;
    // Has to run before invites_to below, so that the new demo invitations already show in this
    // first answer.
    greet(*me);
    Json list = Json::array();
    for (const Account& account : friends.friends_of(me->id)) list.push_back(friend_json(account));
    Json invites = Json::array();
    for (const FriendInvite& invite : friends.invites_to(me->id))
      invites.push_back({{"from", invite.from}, {"timestamp", invite.created_at}});
    reply_json(res, 200, {{"friends", std::move(list)}, {"pendingInvites", std::move(invites)}});
  }

  void add(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto fields = required_texts(*body, {"fromUser", "toUser"}, res);
    if (!fields) return;
    const auto& [from, to] = *fields;
    const auto me = access.acting_as(req, res, from);
    if (!me) return;
    const auto target = access.other_account(to, res);
    if (!target) return;
    // Compared by id, so the caller's own name in another letter case is caught as well.
    if (target->id == me->id) return reply_error(res, 400, "Nie możesz dodać samego siebie");
    // A demo friend accepts at once, without a pending invitation. The answer equals the one for
    // BecameFriends, so a client need not tell the two apart.
    if (demo.is_demo(target->id)) {
      friends.befriend(me->id, target->id, now());
      return reply_json(res, 200, {{"success", true}, {"message", "Jesteście teraz znajomymi"}});
    }
    // invite both acts and reports what happened. Three outcomes answer inside the switch; Sent
    // leaves it for the answer below. BecameFriends counts as success, only with a different
    // message.
    switch (friends.invite(me->id, target->id, now())) {
      case FriendStore::InviteOutcome::AlreadyFriends:
        return reply_error(res, 409, fmt::format("{} jest już Twoim znajomym", target->username));
      case FriendStore::InviteOutcome::AlreadyInvited:
        return reply_error(res, 409, "Zaproszenie zostało już wysłane");
      case FriendStore::InviteOutcome::BecameFriends:
        return reply_json(res, 200, {{"success", true}, {"message", "Jesteście teraz znajomymi"}});
      case FriendStore::InviteOutcome::Sent:
        break;
    }
    reply_json(res, 200, {{"success", true}, {"message", "Zaproszenie wysłane"}});
  }

  void respond(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto fields = required_texts(*body, {"username", "fromUser"}, res);
    if (!fields) return;
    const auto& [username, from] = *fields;
    const auto accept = body->find("accept");
    // Only a JSON boolean will do: 1 or "true" gets 400, so neither answer is ever guessed from
    // another type.
    if (accept == body->end() || !accept->is_boolean())
      return reply_error(res, 400, "Pole accept musi być wartością logiczną");
    const auto me = access.acting_as(req, res, username);
    if (!me) return;
    const auto inviter = context.accounts.find(from);
    // An unknown inviter and a known one without an invitation give the same 404; testing
    // `inviter` first keeps its id from being read when empty. Accepting and declining both go
    // through respond, so declining also answers success.
    if (!inviter || !friends.respond(me->id, inviter->id, accept->get<bool>(), now()))
      return reply_error(res, 404, "Nie ma takiego zaproszenia");
    reply_json(res, 200, {{"success", true}});
  }

  void remove(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto fields = required_texts(*body, {"username", "friendName"}, res);
    if (!fields) return;
    const auto& [username, name] = *fields;
    const auto me = access.acting_as(req, res, username);
    if (!me) return;
    const auto other = context.accounts.find(name);
    // A false result means there was no friendship to end, so repeating a removal gives 404.
    if (!other || !friends.remove(me->id, other->id))
      return reply_error(res, 404, "Nie jesteście znajomymi");
    reply_json(res, 200, {{"success", true}});
  }
};

}  // namespace

void register_friends_handlers(ServerContext& context) {
  auto area = std::make_shared<FriendsArea>(context);
  context.routes.Post("/api/friends/add", area_route(area, &FriendsArea::add));
  context.routes.Post("/api/friends/respond", area_route(area, &FriendsArea::respond));
  context.routes.Delete("/api/friends/remove", area_route(area, &FriendsArea::remove));
  // Matched on the decoded path, where an encoded "/" in a name is a "/".
  context.routes.Get(R"(/api/friends/.+)", area_route(area, &FriendsArea::list));
}

}  // namespace zorvex::devserver
