#pragma once

#include "core/clock.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvex {

// The client of the server's group-chat endpoints: a user's groups and group invitations,
// creating, leaving and deleting groups, inviting and removing members, the member list with
// roles, and a group's messages. It checks its own limits before asking the server, keeps each
// kind of answer for a short while, and answers every write with a success flag and a Polish
// message; reads fall back to what it kept.
//
// Any thread may call any operation; requests block the caller and run outside the lock, so two
// threads that miss the same entry both ask and the later answer wins.
class GroupChatManager {
 public:
  using Json = nlohmann::ordered_json;

  struct Timeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds read;
  };

  static constexpr std::size_t MAX_GROUPS_PER_USER = 2;
  static constexpr std::size_t MAX_MEMBERS_PER_GROUP = 40;
  static constexpr std::size_t MIN_GROUP_NAME_LENGTH = 3;  // characters of the trimmed name
  static constexpr Timeouts REQUEST_TIMEOUT{std::chrono::seconds(5), std::chrono::seconds(15)};
  // Reject, remove member, leave, delete and send message.
  static constexpr Timeouts SHORT_TIMEOUT{std::chrono::seconds(3), std::chrono::seconds(10)};
  static constexpr std::chrono::seconds CACHE_TTL_GROUPS{30};    // group lists and invitations
  static constexpr std::chrono::seconds CACHE_TTL_MEMBERS{15};   // member lists and details
  static constexpr std::chrono::seconds CACHE_TTL_MESSAGES{10};
  static constexpr std::size_t DEFAULT_HISTORY_LIMIT = 100;

  struct Options {
    std::string api_url;  // the launcher server
    // The authorization headers of the signed-in user (the account manager's get_headers),
    // empty while nobody is signed in.
    std::function<net::HeaderMap()> headers;
    Clock* clock = &real_clock();
    Timeouts request_timeout = REQUEST_TIMEOUT;
    Timeouts short_timeout = SHORT_TIMEOUT;
  };

  // The cached kinds of answer and the sub-key of each: a user name for the first two, a group
  // id for the others.
  enum class CacheKind { Groups, Invites, Members, GroupInfo, Messages };

  explicit GroupChatManager(Options options);
  GroupChatManager(const GroupChatManager&) = delete;
  GroupChatManager& operator=(const GroupChatManager&) = delete;

  std::vector<Json> get_user_groups(std::string_view username, bool force_refresh = false);
  std::vector<Json> get_pending_invites(std::string_view username);
  // (true, the created group record) or (false, the message as a JSON string).
  std::pair<bool, Json> create_group(std::string_view owner, std::string_view group_name);
  std::pair<bool, std::string> send_invite(std::string_view group_id, std::string_view invited_by,
                                           std::string_view target_user);
  std::pair<bool, std::string> accept_invite(std::string_view group_id, std::string_view username);
  bool reject_invite(std::string_view group_id, std::string_view username);
  std::pair<bool, std::string> remove_member(std::string_view group_id, std::string_view admin,
                                             std::string_view target_user);
  std::pair<bool, std::string> leave_group(std::string_view group_id, std::string_view username);
  std::pair<bool, std::string> delete_group(std::string_view group_id, std::string_view admin);

  std::optional<Json> get_group_info(std::string_view group_id, bool force_refresh = false);
  std::vector<Json> get_group_members(std::string_view group_id, bool force_refresh = false);
  // User names compare exactly, letter case included.
  bool is_admin(std::string_view group_id, std::string_view username);
  bool is_owner(std::string_view group_id, std::string_view username);
  bool is_member(std::string_view group_id, std::string_view username);

  // (true, the stored message record) or (false, nothing).
  std::pair<bool, std::optional<Json>> send_message(std::string_view group_id,
                                                    std::string_view sender,
                                                    std::string_view content);
  std::vector<Json> get_chat_history(std::string_view group_id,
                                     std::size_t limit = DEFAULT_HISTORY_LIMIT,
                                     bool force_refresh = false);

  // Forgets every kept answer (the user signed out).
  void clear_cache();
  void invalidate(CacheKind kind, std::string_view key);
  void invalidate(CacheKind kind);

  // Sends with the given time-outs and the authorization headers. An answer without a
  // transport failure is the response; see transport_error() for the others.
  net::Response _make_request(net::Request request, const Timeouts& timeouts);
  // "Timeout - serwer nie odpowiada", "Błąd połączenia z serwerem" or "Błąd sieci: {why}" for
  // a request that got no answer; nothing for one that did.
  static std::optional<std::string> transport_error(const net::Response& response);
  // (true, body) for a status below 400 whose `success` is not false, else (false, the body's
  // `error` or "HTTP {status}" as a JSON string). A body that is not JSON counts as {}.
  static std::pair<bool, Json> _parse_response(const net::Response& response);

 private:
  struct Entry {
    Json data;
    std::chrono::steady_clock::time_point stored;
  };
  struct CacheKey {
    CacheKind kind;
    std::string key;
  };

  std::string url(std::initializer_list<std::string_view> segments) const;
  std::optional<Json> fresh(CacheKind kind, std::string_view key) const;
  std::optional<Json> kept(CacheKind kind, std::string_view key) const;
  void store(CacheKind kind, std::string_view key, Json data);
  // A GET of the list under `list_key`, kept under (kind, key). A transport failure (printed
  // after `failure_label` when there is one) or an unreadable answer gives the kept list; a
  // refused status gives the kept list when `kept_on_refusal`, else none.
  std::vector<Json> read_list(CacheKind kind, std::string_view key, const std::string& url,
                              std::string_view list_key, bool force_refresh,
                              std::string_view failure_label, bool kept_on_refusal);
  // A write: (true, body) with the entries invalidated, or (false, the message as a JSON string).
  std::pair<bool, Json> write(net::Request request, const Timeouts& timeouts,
                              std::initializer_list<CacheKey> invalidated);
  static std::pair<bool, std::string> confirmed(std::pair<bool, Json> outcome,
                                                std::string_view default_message);

  Options options_;
  net::HttpClient http_;

  mutable std::mutex lock_;  // the cache
  std::map<CacheKind, std::map<std::string, Entry, std::less<>>> cache_;
};

}  // namespace zorvex
