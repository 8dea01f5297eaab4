#pragma once

#include "core/clock.h"
#include "core/stoppable_loop.h"
#include "net/http_client.h"
#include "social/chat_file_lock.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvex {

// One page of a direct conversation. A page that could not be fetched has no messages and says
// why, so a caller can tell a failure from an empty conversation (or ignore the difference).
struct ChatHistory {
  std::vector<nlohmann::ordered_json> messages;  // chat message records, in the server's order
  std::optional<std::int64_t> total;             // all messages of the conversation, when told
  std::string error;                             // empty when the server answered

  bool failed() const { return !error.empty(); }
};

// The client of the server's friends and direct-chat endpoints for the signed-in user: the
// friend list and pending invitations (kept for a short while, refreshed by a background loop),
// invitations sent, answered and friendships ended, one conversation a page at a time, and sent
// messages, each also appended to a local copy in CACHE_DIR.
//
// Every operation may be called from any thread; the HTTP requests run outside the lock, so two
// refreshes at once both reach the server and the later one wins. Cached lists belong to the
// user they were fetched for: anybody else, or nobody, sees them empty.
class SocialManager {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr std::chrono::seconds _CACHE_TTL{10};
  // Age of the cache after which the background loop refreshes.
  static constexpr std::chrono::seconds _POLL_INTERVAL{30};
  // How often the background loop looks at the age of the cache.
  static constexpr std::chrono::seconds POLL_WAKE_INTERVAL{5};
  static constexpr std::chrono::seconds CONNECT_TIMEOUT{3};  // _API_TIMEOUT (3, 8)
  static constexpr std::chrono::seconds READ_TIMEOUT{8};
  // How long a send waits for an earlier send to the same friend.
  static constexpr std::chrono::seconds SEND_LOCK_TIMEOUT{10};

  struct Options {
    std::string api_url;  // the launcher server
    // The authorization headers of the signed-in user (the account manager's get_headers).
    std::function<net::HeaderMap()> headers;
    // The signed-in user's name (the program passes CURRENT_USER's); unset or empty: nobody is
    // signed in.
    std::function<std::optional<std::string>()> username;
    std::filesystem::path cache_dir;  // CACHE_DIR: the local chat copies
    Clock* clock = &real_clock();
    std::chrono::milliseconds poll_wake_interval = POLL_WAKE_INTERVAL;
    std::chrono::milliseconds connect_timeout = CONNECT_TIMEOUT;
    std::chrono::milliseconds read_timeout = READ_TIMEOUT;
    std::chrono::milliseconds send_lock_timeout = SEND_LOCK_TIMEOUT;
  };

  // `file_lock` is the program's `chat_file_lock`, shared by everything that writes chat copies.
  SocialManager(ChatFileLock& file_lock, Options options);
  ~SocialManager();
  SocialManager(const SocialManager&) = delete;
  SocialManager& operator=(const SocialManager&) = delete;

  // The background loop: wakes every POLL_WAKE_INTERVAL and refreshes while somebody is signed
  // in and the last successful refresh is older than _POLL_INTERVAL. start() does nothing while
  // it runs; stop() ends it at once (a request in flight is given up).
  void start();
  void stop();
  bool is_running() const;

  // Fetches both lists for the signed-in user and gives the friends; a failure gives the cached
  // friends of that user unchanged.
  std::vector<Json> refresh();
  std::vector<Json> get_friends(bool force_refresh = false);
  std::vector<Json> get_pending_invites();
  // The signed-in user's cached record of a friend (status, lastSeen), without a request.
  std::optional<Json> cached_friend(std::string_view friend_name) const;
  // Forgets both lists and their age; called when the user signs out.
  void clear_caches();

  // (true, {}) or (false, an object with `error`, or the server's own answer).
  std::pair<bool, Json> add_friend(std::string_view username);
  bool respond_invite(std::string_view from_user, bool accept);
  bool remove_friend(std::string_view friend_name);

  // `limit` messages, skipping the `offset` newest: offset 0 is the newest page.
  ChatHistory get_chat_history(std::string_view friend_name, std::size_t limit, std::size_t offset);
  // (true, "Wysłano") after the server took it and the local copy has it; else (false, why).
  std::pair<bool, std::string> send_message(std::string_view to_user, std::string_view content);

  // The local copy of the conversation with `friend_name`: "chat_{me}_{friend}.jsonl" in
  // CACHE_DIR. A name holding a path separator, "%" or a control character has those bytes
  // written as %XX, so no name can reach outside the folder.
  std::filesystem::path chat_copy_path(std::string_view me, std::string_view friend_name) const;

  // Request primitives, with the time-outs and the authorization headers.
  // The JSON body of a 200 answer; nothing for anything else.
  std::optional<Json> _api_get(const std::string& url);
  // (status, body or nothing when the answer was empty); (408, {error}) after a time-out and
  // (0, {error}) for any other failure (the launcher's words for it) or a body that is not JSON.
  std::pair<long, std::optional<Json>> _api_post(const std::string& url, const Json& data);
  bool _api_delete(const std::string& url, const Json& data);

 private:
  // What a GET came to: the body of a 200 JSON answer, else why there is none.
  struct Fetched {
    std::optional<Json> body;
    std::string error;
  };

  std::optional<std::string> signed_in_username() const;
  std::string endpoint(std::initializer_list<std::string_view> segments) const;
  net::Request prepared(net::Request request) const;
  Fetched fetch(const std::string& url, const std::function<bool()>& keep_going = {});
  std::vector<Json> refresh_for(const std::string& me, const std::function<bool()>& keep_going);
  bool cache_fresh_locked(const std::string& me, std::chrono::steady_clock::duration ttl) const;
  std::vector<Json> cached_locked(const std::vector<Json>& list, const std::string& me) const;
  void poll_once();
  void append_local_copy(const std::string& me, std::string_view to_user,
                         std::string_view content);

  Options options_;
  ChatFileLock& file_lock_;
  net::HttpClient http_;

  mutable std::mutex lock_;  // the two lists, their owner and the time they were fetched
  std::string cache_owner_;
  std::vector<Json> friends_cache_;
  std::vector<Json> pending_cache_;
  std::optional<std::chrono::steady_clock::time_point> last_fetch_;

  std::mutex loop_lock_;  // start and stop
  std::atomic<bool> running_ = false;
  StoppableLoop loop_;
};

}  // namespace zorvex
