/*
 * Answers the group requests: creating and deleting groups, inviting and joining, leaving and
 * removing members, and group messages. Three wide routes lead to get, post and del, which split
 * the path, pick a handler and finally run mark_failure, so that errors from shared helpers take
 * the same shape as the rest. Handlers resolve the caller before they touch the GroupStore, and
 * those that need an existing member then call membership. Rights rest on two separate things: the
 * role "admin" and being the group's owner.
 */
#include "core/text.h"
#include "core/time_text.h"
#include "server/area_route.h"
#include "server/handler_files.h"
#include "server/json_reply.h"
#include "server/path_match.h"
#include "server/social_access.h"
#include "state/demo_friends.h"
#include "state/group_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace zorvex::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t MIN_NAME_LENGTH = 3;
constexpr std::size_t MAX_NAME_LENGTH = 40;
// Compared on create with the size of groups_of, the same list that user_groups returns. Accepting
// an invitation does not check it.
constexpr std::size_t MAX_GROUPS_PER_USER = 2;
// Checked both on inviting and on accepting, because a group can fill up between the two.
constexpr std::size_t MAX_MEMBERS = 40;
constexpr std::size_t DEFAULT_MESSAGES = 100;
constexpr std::size_t MAX_MESSAGES = 500;

// The owner goes out as a user name only; the owner's id serves the permission checks and is not
// sent.
Json group_json(const Group& group) {
  return {{"id", group.id},
          {"name", group.name},
          {"memberCount", group.member_count},
          {"owner", group.owner.username},
          {"createdAt", group.created_at}};
}

// Puts "success" in front and merges `body` after it, so {"message": "x"} becomes {"success":
// true, "message": "x"}. `body` must be an object, and a "success" key of its own would replace
// the true.
void succeed(httplib::Response& res, Json body) {
  Json answer = {{"success", true}};
  answer.update(body);
  reply_json(res, 200, answer);
}

// Every failure answer of the group area says {"success": false, "error": ...}, also those of
// the shared checks (token, body, fields), which write only the error.
void mark_failure(httplib::Response& res) {
  if (res.status < 400) return;
  // With exceptions off, a body that is not JSON becomes a discarded value, for which is_object()
  // is false, and the answer stays as it was. One that already has "success" is left alone too, so
  // a second pass changes nothing.
  auto body = Json::parse(res.body, nullptr, false);
  if (!body.is_object() || body.contains("success")) return;
  // For example a 404 with {"error": "Nie znaleziono grupy"} becomes {"success": false, "error":
  // "Nie znaleziono grupy"}, still with status 404.
  Json answer = {{"success", false}};
  answer.update(body);
  reply_json(res, res.status, answer);
}

// The handlers only write their answer and leave the failure shape to get, post and del. One that
// was registered with a route directly would miss mark_failure. The context is held by reference
// and must outlive the area.
struct GroupArea {
  ServerContext& context;
  SocialAccess access;
  GroupStore groups;
  DemoFriends demo;

  explicit GroupArea(ServerContext& c)
      : context(c), access(c.db, c.accounts, c.clock), groups(c.db), demo(c.db, c.accounts) {}

  std::string now() const { return iso_local(context.clock.now()); }

  // The group and the account's role in it; otherwise answers 404 or 403.
  std::optional<std::pair<Group, std::string>> membership(std::string_view group_id,
                                                          const Account& account,
                                                          httplib::Response& res) {
    // The group is looked up before the role, so a missing group gives 404 and only an existing
    // one can give 403. The returned Group is a snapshot: its member_count does not follow later
    // changes.
    auto group = groups.find(group_id);
    if (!group) {
      reply_error(res, 404, "Nie znaleziono grupy");
      return std::nullopt;
    }
    auto role = groups.role_of(group_id, account.id);
    if (!role) {
      reply_error(res, 403, "Nie jesteś członkiem tej grupy");
      return std::nullopt;
    }
    return std::pair{std::move(*group), std::move(*role)};
  }

  // ---- reads ----

  void user_groups(const httplib::Request& req, httplib::Response& res, const std::string& name) {
    const auto me = access.acting_as(req, res, name);
    if (!me) return;
    Json list = Json::array();
    for (const Group& group : groups.groups_of(me->id)) list.push_back(group_json(group));
    succeed(res, {{"groups", std::move(list)}});
  }

  void invites(const httplib::Request& req, httplib::Response& res, const std::string& name) {
    const auto me = access.acting_as(req, res, name);
    if (!me) return;
    Json list = Json::array();
    for (const GroupInvite& invite : groups.invites_to(me->id))
      list.push_back({{"groupId", invite.group_id},
                      {"groupName", invite.group_name},
                      {"invitedBy", invite.invited_by}});
    succeed(res, {{"invites", std::move(list)}});
  }

  void details(const httplib::Request& req, httplib::Response& res, const std::string& group_id) {
    // The path names a group and no user, so the account comes from the request alone, and
    // membership then decides whether it may see the group.
    const auto me = access.caller(req, res);
    if (!me) return;
    const auto member = membership(group_id, *me, res);
    if (!member) return;
    succeed(res, {{"group", group_json(member->first)}});
  }

  void members(const httplib::Request& req, httplib::Response& res, const std::string& group_id) {
    const auto me = access.caller(req, res);
    if (!me) return;
    // Called only for its check and its error answer; the group and role are not needed here.
    if (!membership(group_id, *me, res)) return;
    Json list = Json::array();
    for (const GroupMember& member : groups.members(group_id))
      list.push_back({{"username", member.account.username}, {"role", member.role}});
    succeed(res, {{"members", std::move(list)}});
  }

  void messages(const httplib::Request& req, httplib::Response& res, const std::string& group_id) {
    const auto me = access.caller(req, res);
    if (!me) return;
    std::optional<std::size_t> limit;
    // A limit that read_count refuses ends the request before the group is looked up. Without a
    // limit, DEFAULT_MESSAGES applies.
    if (!read_count(req, "limit", MAX_MESSAGES, limit, res)) return;
    if (!membership(group_id, *me, res)) return;
    Json list = Json::array();
    for (const ChatMessage& message : groups.messages(group_id, limit.value_or(DEFAULT_MESSAGES)))
      list.push_back(chat_message_json(message));
    succeed(res, {{"messages", std::move(list)}});
  }

  // ---- writes ----

  void create(const httplib::Request& req, httplib::Response& res, const Json& body) {
    const auto fields = required_texts(body, {"owner", "name"}, res);
    if (!fields) return;
    const auto me = access.acting_as(req, res, (*fields)[0]);
    if (!me) return;
    // Trimmed before measuring, so surrounding blanks neither help a short name over the minimum
    // nor get stored.
    const std::string name(trim((*fields)[1]));
    // Counts characters, not bytes: "żab" takes four bytes in UTF-8 but has length 3 and is just
    // long enough.
    const std::size_t length = utf8_length(name);
    if (length < MIN_NAME_LENGTH || length > MAX_NAME_LENGTH)
      return reply_error(res, 400, fmt::format("Nazwa grupy musi mieć od {} do {} znaków",
                                               MIN_NAME_LENGTH, MAX_NAME_LENGTH));
    // The check runs before the new group exists, so with one group a second is allowed (1 >= 2 is
    // false) and with two the request is refused.
    if (groups.groups_of(me->id).size() >= MAX_GROUPS_PER_USER)
      return reply_error(res, 409, fmt::format("Osiągnięto limit {} grup na użytkownika",
                                               MAX_GROUPS_PER_USER));
    const Group group = groups.create(name, *me, now());
    succeed(res, {{"group", group_json(group)}, {"message", "Utworzono grupę"}});
  }

  void invite(const httplib::Request& req, httplib::Response& res, const Json& body) {
    const auto fields = required_texts(body, {"groupId", "invitedBy", "targetUser"}, res);
    if (!fields) return;
    // Bound by position, so these names must keep the order of the list given to required_texts.
    // The same holds for the indexes used in other handlers.
    const auto& [group_id, invited_by, target_name] = *fields;
    const auto me = access.acting_as(req, res, invited_by);
    if (!me) return;
    const auto member = membership(group_id, *me, res);
    if (!member) return;
    if (member->second != "admin")
      return reply_error(res, 403, "Tylko administrator grupy może zapraszać");
    const auto target = access.other_account(target_name, res);
    if (!target) return;
    // Asked before the size limit, so naming a present member of a full group still reports the
    // membership.
    if (groups.role_of(group_id, target->id))
      return reply_error(res, 409, fmt::format("{} jest już członkiem grupy", target->username));
    // With 39 members one more may be invited, with 40 none. It stands above the demo branch
    // because that one adds the member directly.
    if (static_cast<std::size_t>(member->first.member_count) >= MAX_MEMBERS)
      return reply_error(res, 409, fmt::format("Osiągnięto limit {} członków", MAX_MEMBERS));
    // A demo account joins at once as a plain member, with no invitation to answer.
    if (demo.is_demo(target->id)) {
      groups.add_member(group_id, target->id, "member", now());
      return succeed(res, {{"message", fmt::format("{} dołączył(a) do grupy", target->username)}});
    }
    // A false result means that an invitation is already waiting, and it is reported instead of a
    // second one being made.
    if (!groups.invite(group_id, target->id, me->id, now()))
      return reply_error(res, 409, "Zaproszenie zostało już wysłane");
    succeed(res, {{"message", "Zaproszenie wysłane"}});
  }

  // accept and reject: the invitation of the account named `username` to `groupId`.
  std::optional<std::pair<Account, std::string>> invitee(const httplib::Request& req,
                                                         httplib::Response& res, const Json& body) {
    // leave uses this too, as it needs the same two fields. The pair holds the account first and
    // the group id second, the reverse of the order in the list.
    const auto fields = required_texts(body, {"groupId", "username"}, res);
    if (!fields) return std::nullopt;
    auto me = access.acting_as(req, res, (*fields)[1]);
    if (!me) return std::nullopt;
    return std::pair{std::move(*me), (*fields)[0]};
  }

  void accept(const httplib::Request& req, httplib::Response& res, const Json& body) {
    const auto who = invitee(req, res, body);
    if (!who) return;
    // These names refer into `who`, so it has to stay alive while they are used.
    const auto& [me, group_id] = *who;
    // Read before joining, so member_count leaves out the new member: at 39 the account may join
    // and makes it 40. For a missing group the short circuit skips take_invite.
    const auto group = groups.find(group_id);
    if (!group || !groups.take_invite(group_id, me.id))
      return reply_error(res, 404, "Nie ma takiego zaproszenia");
    if (static_cast<std::size_t>(group->member_count) >= MAX_MEMBERS)
      return reply_error(res, 409, fmt::format("Osiągnięto limit {} członków", MAX_MEMBERS));
    groups.add_member(group_id, me.id, "member", now());
    succeed(res, {{"message", "Dołączono do grupy"}});
  }

  void reject(const httplib::Request& req, httplib::Response& res, const Json& body) {
    const auto who = invitee(req, res, body);
    if (!who) return;
    // Taking the invitation without adding a member is all a rejection does, so the group itself
    // is not looked up. Rejecting again finds nothing and gives 404.
    if (!groups.take_invite(who->second, who->first.id))
      return reply_error(res, 404, "Nie ma takiego zaproszenia");
    succeed(res, {{"message", "Odrzucono zaproszenie"}});
  }

  void leave(const httplib::Request& req, httplib::Response& res, const Json& body) {
    const auto who = invitee(req, res, body);
    if (!who) return;
    const auto& [me, group_id] = *who;
    const auto member = membership(group_id, me, res);
    if (!member) return;
    // Together with the owner check in remove_member this keeps the owner in the group for as long
    // as it exists; the way out is delete_group.
    if (member->first.owner.id == me.id)
      return reply_error(res, 400, "Właściciel nie może opuścić grupy - może ją usunąć");
    groups.remove_member(group_id, me.id);
    succeed(res, {{"message", "Opuszczono grupę"}});
  }

  void post_message(const httplib::Request& req, httplib::Response& res, const std::string& group_id) {
    // Unlike the actions in the WRITES table, this handler gets the group id from the path and
    // must read the body itself.
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto sender = required_text(*body, "sender", res);
    if (!sender) return;
    const auto content = read_message_content(*body, res);
    if (!content) return;
    const auto me = access.acting_as(req, res, *sender);
    if (!me) return;
    if (!membership(group_id, *me, res)) return;
    // The name comes from the account, not from the body, so the stored spelling is answered. The
    // time is taken once, which makes the stored and the answered timestamp equal.
    const ChatMessage message{me->username, *content, now()};
    groups.add_message(group_id, me->id, message.content, message.timestamp);
    succeed(res, {{"message", chat_message_json(message)}});
  }

  // An admin may remove plain members, and only the owner may remove another admin. Neither the
  // owner nor the caller can be removed this way. The path gives the group and the target, while
  // the body names the acting admin.
  void remove_member(const httplib::Request& req, httplib::Response& res,
                     const std::string& group_id, const std::string& target_name) {
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto admin = required_text(*body, "admin", res);
    if (!admin) return;
    const auto me = access.acting_as(req, res, *admin);
    if (!me) return;
    const auto member = membership(group_id, *me, res);
    if (!member) return;
    const Group& group = member->first;
    if (member->second != "admin")
      return reply_error(res, 403, "Tylko administrator grupy może usuwać członków");
    const auto target = context.accounts.find(target_name);
    // An unknown name and an account outside the group both end as an empty role and share the
    // 404. Past that check `target` is known to be set, which the lines below rely on.
    const auto target_role = target ? groups.role_of(group_id, target->id) : std::nullopt;
    if (!target_role) return reply_error(res, 404, "Tej osoby nie ma w grupie");
    // Tested before the owner rule, so an owner who names themselves gets this 400 and not the
    // 403.
    if (target->id == me->id)
      return reply_error(res, 400, "Nie możesz usunąć siebie - użyj opcji 'Opuść grupę'");
    if (target->id == group.owner.id) return reply_error(res, 403, "Nie można usunąć właściciela grupy");
    // If A and B are admins and C owns the group, A cannot remove B, but C can.
    if (*target_role == "admin" && group.owner.id != me->id)
      return reply_error(res, 403, "Administratora może usunąć tylko właściciel grupy");
    groups.remove_member(group_id, target->id);
    succeed(res, {{"message", fmt::format("Usunięto {} z grupy", target->username)}});
  }

  void delete_group(const httplib::Request& req, httplib::Response& res, const std::string& group_id) {
    const auto body = read_json_object(req, res);
    if (!body) return;
    const auto owner = required_text(*body, "owner", res);
    if (!owner) return;
    const auto me = access.acting_as(req, res, *owner);
    if (!me) return;
    const auto member = membership(group_id, *me, res);
    if (!member) return;
    // The role "admin" is not enough here, unlike for inviting or removing members: the caller's
    // id must be the owner's.
    if (member->first.owner.id != me->id)
      return reply_error(res, 403, "Tylko właściciel może usunąć grupę");
    groups.remove(group_id);
    succeed(res, {{"message", "Grupa usunięta"}});
  }

  // ---- dispatch by path ----

  void get(const httplib::Request& req, httplib::Response& res) {
    // Comes first because the patterns for details, members and messages have four segments too:
    // /api/groups/invites/members asks for the invitations of a user called "members". With three
    // segments the last one is a user name, while the later patterns take a group id in that
    // place.
    if (const auto v = match_path(req, {"api", "groups", "invites", "{}"})) {
      invites(req, res, (*v)[0]);
    } else if (const auto v = match_path(req, {"api", "groups", "{}"})) {
      user_groups(req, res, (*v)[0]);
    } else if (const auto v = match_path(req, {"api", "groups", "{}", "details"})) {
      details(req, res, (*v)[0]);
    } else if (const auto v = match_path(req, {"api", "groups", "{}", "members"})) {
      members(req, res, (*v)[0]);
    } else if (const auto v = match_path(req, {"api", "groups", "{}", "messages"})) {
      messages(req, res, (*v)[0]);
    } else {
      reply_error(res, 404, "Nie znaleziono zasobu");
    }
    // Runs after whichever branch was taken, including the 404 above, and leaves successful
    // answers alone.
    mark_failure(res);
  }

  void post(const httplib::Request& req, httplib::Response& res) {
    using Write = void (GroupArea::*)(const httplib::Request&, httplib::Response&, const Json&);
    // Maps the last path segment to its handler. A new action needs only an entry here and a
    // method of this signature; the body is read once below and passed on.
    constexpr std::pair<std::string_view, Write> WRITES[] = {
        {"create", &GroupArea::create}, {"invite", &GroupArea::invite},
        {"accept", &GroupArea::accept}, {"reject", &GroupArea::reject},
        {"leave", &GroupArea::leave}};
    if (const auto v = match_path(req, {"api", "groups", "{}", "messages"})) {
      post_message(req, res, (*v)[0]);
    } else if (const auto v = match_path(req, {"api", "groups", "{}"})) {
      const auto write = std::find_if(std::begin(WRITES), std::end(WRITES),
                                      [&](const auto& w) { return w.first == (*v)[0]; });
      // An unknown action is refused before the body is read, so it gives 404 even with a
      // malformed body.
      if (write == std::end(WRITES)) {
        reply_error(res, 404, "Nie znaleziono zasobu");
      } else if (const auto body = read_json_object(req, res)) {
        (this->*(write->second))(req, res, *body);
      }
    } else {
      reply_error(res, 404, "Nie znaleziono zasobu");
    }
    mark_failure(res);
  }

  // Here the third segment is a group id, although the same shape names a user in get.
  void del(const httplib::Request& req, httplib::Response& res) {
    if (const auto v = match_path(req, {"api", "groups", "{}"})) {
      delete_group(req, res, (*v)[0]);
    } else if (const auto v = match_path(req, {"api", "groups", "{}", "members", "{}"})) {
      remove_member(req, res, (*v)[0], (*v)[1]);
    } else {
      reply_error(res, 404, "Nie znaleziono zasobu");
    }
    mark_failure(res);
  }
};

}  // namespace

void register_group_handlers(ServerContext& context) {
  // One area shared by the three routes. Their patterns overlap none of the finer paths, so
  // choosing a handler and refusing other shapes is left to the dispatch methods.
  auto area = std::make_shared<GroupArea>(context);
  // Matched on the decoded path; each handler reads the raw segments itself.
  context.routes.Get(R"(/api/groups/.+)", area_route(area, &GroupArea::get));
  context.routes.Post(R"(/api/groups/.+)", area_route(area, &GroupArea::post));
  context.routes.Delete(R"(/api/groups/.+)", area_route(area, &GroupArea::del));
}

}  // namespace zorvex::devserver
