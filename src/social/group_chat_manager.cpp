/*
 * Talks to the group chat HTTP interface and caches what it reads. Reads can be served from a
 * fresh cache entry, otherwise ask the server, and on many failures fall back on the stored entry
 * however old it is. Writes send a request and, once it is accepted, drop cached entries it
 * affects so that the next read asks again. The cache is shared under one mutex, held for single
 * lookups and changes but not during a request.
 */
#include "social/group_chat_manager.h"

#include "core/console.h"
#include "core/text.h"
#include "net/failure_text.h"
#include "net/url.h"
#include "social/social_answers.h"

#include <fmt/format.h>

#include <algorithm>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;
using Kind = GroupChatManager::CacheKind;

// Sets how old an entry may get and still count as fresh. Messages break out of the switch to the
// final return, which also covers a value outside the enumeration.
std::chrono::steady_clock::duration lifetime(Kind kind) {
  switch (kind) {
    case Kind::Groups:
    case Kind::Invites:
      return GroupChatManager::CACHE_TTL_GROUPS;
    case Kind::Members:
    case Kind::GroupInfo:
      return GroupChatManager::CACHE_TTL_MEMBERS;
    case Kind::Messages:
      break;
  }
  return GroupChatManager::CACHE_TTL_MESSAGES;
}

std::vector<Json> as_list(const std::optional<Json>& data) {
  if (!data || !data->is_array()) return {};
  return std::vector<Json>(data->begin(), data->end());
}

// Errors share the JSON slot of a result with real data. Being a JSON string matters: confirmed()
// reads it back as one and would throw on another type.
Json failure(std::string message) { return Json(std::move(message)); }

}  // namespace

GroupChatManager::GroupChatManager(Options options) : options_(std::move(options)) {}

// ---- requests and answers ----

std::string GroupChatManager::url(std::initializer_list<std::string_view> segments) const {
  return net::url_with_segments(options_.api_url, segments);
}

// Time-outs and headers are added here, in one place for reads and writes. The headers come from a
// callable run per request, so a changed value is picked up without rebuilding the manager.
net::Response GroupChatManager::_make_request(net::Request request, const Timeouts& timeouts) {
  request.with_timeouts(timeouts.connect, timeouts.read);
  if (options_.headers) request.with_headers(options_.headers());
  return http_.send(request);
}

// nullopt means that the server answered, with whatever status; HTTP errors are left to
// _parse_response() or the caller.
std::optional<std::string> GroupChatManager::transport_error(const net::Response& response) {
  switch (response.transport) {
    case net::FailureKind::None:
      return std::nullopt;
    case net::FailureKind::ConnectTimeout:
    case net::FailureKind::ReadTimeout:
      return "Timeout - serwer nie odpowiada";
    case net::FailureKind::Connection:
      return "Błąd połączenia z serwerem";
    default:  // libcurl's own words are English: the user gets the launcher's
      return "Błąd sieci: " + net::failure_text(response);
  }
}

std::pair<bool, Json> GroupChatManager::_parse_response(const net::Response& response) {
  const auto body = response.json();
  // The server's own `error` text is preferred; without it a status of 503 gives "HTTP 503".
  const auto refused = [&] {
    const auto error = body ? social::text_of(*body, "error") : std::nullopt;
    return std::pair<bool, Json>{false, failure(error.value_or(fmt::format("HTTP {}", response.status)))};
  };
  if (response.status >= 400) return refused();
  // A status below 400 with no readable JSON still counts as success; the empty object lets
  // callers look up fields as usual.
  if (!body) return {true, Json::object()};
  if (body->is_object()) {
    // A refusal may also come with a status below 400 and `success` set to false. A body without
    // the field is accepted.
    const auto success = body->find("success");
    if (success != body->end() && *success == false) return refused();
  }
  return {true, *body};
}

// ---- cache ----

std::optional<Json> GroupChatManager::fresh(CacheKind kind, std::string_view key) const {
  // An entry as old as its lifetime is already stale: with a lifetime of, say, 30 s, one stored at
  // 100 s is served at 129 s but not at 130 s. Stale entries stay in the map, where kept() can
  // still find them.
  std::lock_guard lock(lock_);
  const auto by_kind = cache_.find(kind);
  if (by_kind == cache_.end()) return std::nullopt;
  const auto entry = by_kind->second.find(key);
  if (entry == by_kind->second.end() ||
      options_.clock->monotonic_now() - entry->second.stored >= lifetime(kind))
    return std::nullopt;
  return entry->second.data;
}

// Returns the entry whatever its age, for use when the server gives nothing better. The data is
// copied out, so it stays valid after the lock is let go.
std::optional<Json> GroupChatManager::kept(CacheKind kind, std::string_view key) const {
  std::lock_guard lock(lock_);
  const auto by_kind = cache_.find(kind);
  if (by_kind == cache_.end()) return std::nullopt;
  const auto entry = by_kind->second.find(key);
  if (entry == by_kind->second.end()) return std::nullopt;
  return entry->second.data;
}

void GroupChatManager::store(CacheKind kind, std::string_view key, Json data) {
  std::lock_guard lock(lock_);
  cache_[kind].insert_or_assign(std::string(key),
                                Entry{std::move(data), options_.clock->monotonic_now()});
}

// Removing the entry also takes it from kept(), so if the next request fails there is no old copy
// to show.
void GroupChatManager::invalidate(CacheKind kind, std::string_view key) {
  std::lock_guard lock(lock_);
  const auto by_kind = cache_.find(kind);
  if (by_kind == cache_.end()) return;
  const auto entry = by_kind->second.find(key);
  if (entry != by_kind->second.end()) by_kind->second.erase(entry);
}

void GroupChatManager::invalidate(CacheKind kind) {
  std::lock_guard lock(lock_);
  cache_.erase(kind);
}

void GroupChatManager::clear_cache() {
  std::lock_guard lock(lock_);
  cache_.clear();
}

// ---- reads ----

std::vector<Json> GroupChatManager::read_list(CacheKind kind, std::string_view key,
                                              const std::string& url, std::string_view list_key,
                                              bool force_refresh, std::string_view failure_label,
                                              bool kept_on_refusal) {
  // A forced read skips the cache lookup, but its answer is stored and a failure can still fall
  // back on the old entry.
  if (!force_refresh)
    if (auto cached = fresh(kind, key)) return as_list(cached);
  // No cache lock is held while waiting for the network. Two threads that miss at once may both
  // ask, and the later store() wins.
  const net::Response response = _make_request(net::Request::get(url), options_.request_timeout);
  if (const auto error = transport_error(response)) {
    if (!failure_label.empty()) console::print("Błąd {}: {}", failure_label, *error);
    return as_list(kept(kind, key));
  }
  // The server answered and said no. For groups and invitations that gives an empty list; members
  // and messages keep showing the last known one.
  if (response.status >= 400) return kept_on_refusal ? as_list(kept(kind, key)) : std::vector<Json>{};
  const auto body = response.json();
  const auto list = body ? social::object_list(*body, list_key) : std::nullopt;
  if (!list) return as_list(kept(kind, key));
  store(kind, key, Json(*list));
  return *list;
}

std::vector<Json> GroupChatManager::get_user_groups(std::string_view username, bool force_refresh) {
  return read_list(Kind::Groups, username, url({"api", "groups", username}), "groups",
                   force_refresh, "get_user_groups", false);
}

std::vector<Json> GroupChatManager::get_pending_invites(std::string_view username) {
  // Not forced: the writes that change invitations drop the entry, so the next read asks.
  return read_list(Kind::Invites, username, url({"api", "groups", "invites", username}), "invites",
                   false, "get_pending_invites", false);
}

std::vector<Json> GroupChatManager::get_group_members(std::string_view group_id, bool force_refresh) {
  return read_list(Kind::Members, group_id, url({"api", "groups", group_id, "members"}), "members",
                   force_refresh, {}, true);
}

std::vector<Json> GroupChatManager::get_chat_history(std::string_view group_id, std::size_t limit,
                                                     bool force_refresh) {
  return read_list(Kind::Messages, group_id,
                   fmt::format("{}?limit={}", url({"api", "groups", group_id, "messages"}), limit),
                   "messages", force_refresh, {}, true);
}

std::optional<Json> GroupChatManager::get_group_info(std::string_view group_id, bool force_refresh) {
  if (!force_refresh)
    if (auto cached = fresh(Kind::GroupInfo, group_id)) return cached;
  const net::Response response = _make_request(
      net::Request::get(url({"api", "groups", group_id, "details"})), options_.request_timeout);
  // Transport failure, HTTP error and unreadable JSON are folded into one case, answered with the
  // last stored data.
  const auto body = response.answered() && response.status < 400 ? response.json() : std::nullopt;
  if (!body) return kept(Kind::GroupInfo, group_id);
  const auto group = body->is_object() ? body->find("group") : body->end();
  // Readable JSON without a `group` object gives nothing, not the stored copy, and the cache is
  // left as it is.
  if (group == body->end() || !group->is_object()) return std::nullopt;
  store(Kind::GroupInfo, group_id, *group);
  return *group;
}

// The first entry with this name decides, and one without a role is no admin. The list may come
// from the cache, so a role changed elsewhere can show up late.
bool GroupChatManager::is_admin(std::string_view group_id, std::string_view username) {
  for (const Json& member : get_group_members(group_id))
    if (social::text_of(member, "username") == username)
      return social::text_of(member, "role") == "admin";
  return false;
}

bool GroupChatManager::is_owner(std::string_view group_id, std::string_view username) {
  const auto info = get_group_info(group_id);
  return info && social::text_of(*info, "owner") == username;
}

bool GroupChatManager::is_member(std::string_view group_id, std::string_view username) {
  const auto members = get_group_members(group_id);
  return std::any_of(members.begin(), members.end(), [&](const Json& member) {
    return social::text_of(member, "username") == username;
  });
}

// ---- writes ----

std::pair<bool, Json> GroupChatManager::write(net::Request request, const Timeouts& timeouts,
                                              std::initializer_list<CacheKey> invalidated) {
  const net::Response response = _make_request(std::move(request), timeouts);
  if (const auto error = transport_error(response)) return {false, failure(*error)};
  auto outcome = _parse_response(response);
  // Entries are dropped after the server has accepted the change. Dropping them before the request
  // would let a read in between store the old state again; a failed write leaves them in place.
  if (outcome.first)
    for (const CacheKey& entry : invalidated) invalidate(entry.kind, entry.key);
  return outcome;
}

// Turns a JSON result into text for the user: the error string on failure, the server's `message`
// on success, or the default when it sends none.
std::pair<bool, std::string> GroupChatManager::confirmed(std::pair<bool, Json> outcome,
                                                         std::string_view default_message) {
  if (!outcome.first) return {false, outcome.second.get<std::string>()};
  return {true, social::text_of(outcome.second, "message").value_or(std::string(default_message))};
}

std::pair<bool, Json> GroupChatManager::create_group(std::string_view owner,
                                                     std::string_view group_name) {
  // Trimmed first, so blanks do not count towards the length; the trimmed name is also what is
  // sent.
  const std::string name(trim(group_name));
  if (utf8_length(name) < MIN_GROUP_NAME_LENGTH)
    return {false, failure(fmt::format("Nazwa grupy musi mieć co najmniej {} znaki",
                                       MIN_GROUP_NAME_LENGTH))};
  if (get_user_groups(owner).size() >= MAX_GROUPS_PER_USER)
    return {false, failure(fmt::format("Osiągnięto limit {} grup na użytkownika",
                                       MAX_GROUPS_PER_USER))};
  auto [ok, body] = write(net::Request::post_json(url({"api", "groups", "create"}),
                                                  {{"owner", owner}, {"name", name}}),
                          options_.request_timeout, {{Kind::Groups, std::string(owner)}});
  if (!ok) return {false, std::move(body)};
  const auto group = body.is_object() ? body.find("group") : body.end();
  // Success without a `group` field gives an empty object, so a caller must not assume fields are
  // there.
  return {true, group != body.end() ? *group : Json::object()};
}

std::pair<bool, std::string> GroupChatManager::send_invite(std::string_view group_id,
                                                           std::string_view invited_by,
                                                           std::string_view target_user) {
  if (trim(target_user).empty()) return {false, "Podaj nazwę użytkownika"};
  if (target_user == invited_by) return {false, "Nie możesz zaprosić siebie"};
  // Forced past the fresh cache, because the size and membership checks below depend on who has
  // joined since the last read.
  const auto members = get_group_members(group_id, true);
  if (members.size() >= MAX_MEMBERS_PER_GROUP)
    return {false, fmt::format("Osiągnięto limit {} członków", MAX_MEMBERS_PER_GROUP)};
  for (const Json& member : members)
    if (social::text_of(member, "username") == target_user)
      return {false, fmt::format("{} jest już członkiem grupy", target_user)};
  // When alice invites bob to g1, bob's invitations and the members of g1 are dropped. The
  // invitations entry belongs to the person invited, not to the sender.
  return confirmed(
      write(net::Request::post_json(
                url({"api", "groups", "invite"}),
                {{"groupId", group_id}, {"invitedBy", invited_by}, {"targetUser", target_user}}),
            options_.request_timeout,
            {{Kind::Invites, std::string(target_user)}, {Kind::Members, std::string(group_id)}}),
      "Zaproszenie wysłane");
}

std::pair<bool, std::string> GroupChatManager::accept_invite(std::string_view group_id,
                                                             std::string_view username) {
  return confirmed(
      write(net::Request::post_json(url({"api", "groups", "accept"}),
                                    {{"groupId", group_id}, {"username", username}}),
            options_.request_timeout,
            {{Kind::Groups, std::string(username)},
             {Kind::Invites, std::string(username)},
             {Kind::Members, std::string(group_id)}}),
      "Dołączono do grupy");
}

bool GroupChatManager::reject_invite(std::string_view group_id, std::string_view username) {
  const net::Response response =
      _make_request(net::Request::post_json(url({"api", "groups", "reject"}),
                                            {{"groupId", group_id}, {"username", username}}),
                    options_.short_timeout);
  // Judged by the status alone; the body is not looked at. An unanswered request leaves the cached
  // invitations in place.
  if (!response.answered() || response.status >= 400) return false;
  invalidate(Kind::Invites, username);
  return true;
}

std::pair<bool, std::string> GroupChatManager::remove_member(std::string_view group_id,
                                                             std::string_view admin,
                                                             std::string_view target_user) {
  if (admin == target_user) return {false, "Nie możesz usunąć siebie - użyj opcji 'Opuść grupę'"};
  return confirmed(
      write(net::Request::delete_json(url({"api", "groups", group_id, "members", target_user}),
                                      {{"admin", admin}}),
            options_.short_timeout,
            {{Kind::Groups, std::string(admin)},
             {Kind::Groups, std::string(target_user)},
             {Kind::Members, std::string(group_id)}}),
      "Usunięto członka");
}

std::pair<bool, std::string> GroupChatManager::leave_group(std::string_view group_id,
                                                           std::string_view username) {
  return confirmed(
      write(net::Request::post_json(url({"api", "groups", "leave"}),
                                    {{"groupId", group_id}, {"username", username}}),
            options_.short_timeout,
            {{Kind::Groups, std::string(username)}, {Kind::Members, std::string(group_id)}}),
      "Opuszczono grupę");
}

std::pair<bool, std::string> GroupChatManager::delete_group(std::string_view group_id,
                                                            std::string_view admin) {
  return confirmed(
      write(net::Request::delete_json(url({"api", "groups", group_id}), {{"owner", admin}}),
            options_.short_timeout,
            {{Kind::Groups, std::string(admin)}, {Kind::Members, std::string(group_id)}}),
      "Grupa usunięta");
}

// Returns false with no data for blank text, a network failure or a refusal. It does not go
// through write(), since it prints network errors to the console and passes no reason to the
// caller.
std::pair<bool, std::optional<Json>> GroupChatManager::send_message(std::string_view group_id,
                                                                    std::string_view sender,
                                                                    std::string_view content) {
  const std::string text(trim(content));
  if (text.empty()) return {false, std::nullopt};
  const net::Response response =
      _make_request(net::Request::post_json(url({"api", "groups", group_id, "messages"}),
                                            {{"sender", sender}, {"content", text}}),
                    options_.short_timeout);
  if (const auto error = transport_error(response)) {
    console::print("Błąd send_message: {}", *error);
    return {false, std::nullopt};
  }
  const auto [ok, body] = _parse_response(response);
  if (!ok) return {false, std::nullopt};
  // The stored history lacks the new message, so the next read must ask the server.
  invalidate(Kind::Messages, group_id);
  // Here `message` is expected to be a record, so plain text or a missing field gives an empty
  // object: sent, but without a copy of it.
  const auto message = body.is_object() ? body.find("message") : body.end();
  return {true, message != body.end() && message->is_object() ? *message : Json::object()};
}

}  // namespace zorvex
