/*
 * Talks to the friends and chat endpoints over HTTP and keeps the last friend list and invitations
 * in memory. Every request passes through prepared(), and both lists are replaced together in
 * refresh_for(), under lock_ and only after the answer has arrived. The cache carries its owner's
 * name, which readers compare with the signed-in user, so a change of account hides the old lists
 * even before clear_caches(). A sent message goes to the server first and is then appended to a
 * local JSON Lines copy.
 */
#include "social/social_manager.h"

#include "core/console.h"
#include "core/os_error.h"
#include "core/text.h"
#include "core/time_text.h"
#include "net/failure_text.h"
#include "net/url.h"
#include "social/social_answers.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace zorvex {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view POST_TIMEOUT_TEXT = "Timeout - spróbuj ponownie";
// Stands in for a status when no answer came in time, so callers see a status other than 200 with
// an error object, the same shape as a refusal by the server.
constexpr long TIMEOUT_STATUS = 408;

Json error_object(std::string text) { return Json{{"error", std::move(text)}}; }

// The name as one file-name component: path separators, "%" and control characters become %XX.
std::string file_name_part(std::string_view name) {
  // Escaping "%" too keeps different names different: "a/b" becomes "a%2Fb", and a name that
  // already reads "a%2Fb" becomes "a%252Fb".
  std::string part;
  for (const char c : name) {
    // A plain char may be signed; the bytes of non-ASCII letters would then be negative and pass
    // the test for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == '%' || byte < 0x20 || byte == 0x7f)
      part += fmt::format("%{:02X}", byte);
    else
      part += c;
  }
  return part;
}

// One JSON Lines record as the copies are written: ", " and ": " between the parts, non-ASCII
// characters as they are.
std::string jsonl_line(const Json& record) {
  std::string line = "{";
  for (const auto& [key, value] : record.items()) {
    if (line.size() > 1) line += ", ";
    // dump() escapes line breaks inside texts, so a record stays on one line. Invalid UTF-8 in a
    // value is replaced instead of throwing.
    line += Json(key).dump() + ": " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return line + "}\n";
}

// Appends in one write, so lines of different writers never interleave. Empty on success, else
// why not in the user's words.
std::string append_line(const std::filesystem::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return os_error_text(errno);
  std::string error;
  // A short write returns fewer bytes without setting errno, so clearing it first lets the check
  // below tell a system error from a partly written line.
  errno = 0;
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    error = errno != 0 ? os_error_text(errno) : "zapisano tylko część wiersza";
  // close() can report a write error late, but an earlier error is the one kept.
  if (::close(fd) != 0 && error.empty()) error = os_error_text(errno);
  return error;
}

}  // namespace

// The lock is kept by reference, so it must outlive the manager.
SocialManager::SocialManager(ChatFileLock& file_lock, Options options)
    : options_(std::move(options)), file_lock_(file_lock) {}

SocialManager::~SocialManager() { stop(); }

// ---- background loop ----

void SocialManager::start() {
  std::lock_guard lock(loop_lock_);
  if (running_) return;
  // Set before the loop starts, because poll_once() uses it as the request's keep-going test; set
  // later, the first poll could give up at once.
  running_ = true;
  loop_.start(options_.poll_wake_interval, [this] { poll_once(); }, std::chrono::milliseconds(0));
}

void SocialManager::stop() {
  std::lock_guard lock(loop_lock_);
  // The flag goes down first, so a poll in flight already sees its keep-going test fail while the
  // loop is being ended.
  running_ = false;
  loop_.stop();
}

bool SocialManager::is_running() const { return running_; }

void SocialManager::poll_once() {
  try {
    const auto me = signed_in_username();
    if (!me) return;
    {
      std::lock_guard lock(lock_);
      // With wake-ups every 5 s, a list fetched at second 0 is left alone at second 25 and
      // refreshed at the first wake-up from second 30 on. The lock ends with this block because
      // refresh_for() takes it again, and a std::mutex cannot be locked twice by one thread.
      if (cache_fresh_locked(*me, _POLL_INTERVAL)) return;
    }
    // Stopping the loop gives up a request in flight, so stop() never waits for the server.
    refresh_for(*me, [this] { return running_.load(); });
  } catch (const std::exception& e) {
    console::print("❌ Social poll error: {}", e.what());
  }
}

// ---- friends and invitations ----

std::optional<std::string> SocialManager::signed_in_username() const {
  // refresh_for() calls this while it holds lock_, so the username callback must not call back
  // into a method that takes lock_.
  std::optional<std::string> name = options_.username ? options_.username() : std::nullopt;
  if (name && name->empty()) return std::nullopt;
  return name;
}

// The caller holds lock_. An age equal to `ttl` is already stale: with 10 s, a list aged 9.9 s is
// served and one aged 10 s is fetched again.
bool SocialManager::cache_fresh_locked(const std::string& me,
                                       std::chrono::steady_clock::duration ttl) const {
  return cache_owner_ == me && last_fetch_ && options_.clock->monotonic_now() - *last_fetch_ < ttl;
}

// The caller holds lock_, and `list` must be one of the two caches, as cache_owner_ speaks only
// for those. The result is a copy, valid after the lock is released.
std::vector<SocialManager::Json> SocialManager::cached_locked(const std::vector<Json>& list,
                                                              const std::string& me) const {
  return cache_owner_ == me ? list : std::vector<Json>{};
}

std::vector<SocialManager::Json> SocialManager::refresh() {
  const auto me = signed_in_username();
  if (!me) return {};
  return refresh_for(*me, {});
}

// Replaces both lists or neither. `me` is the name read before the request, which runs without
// lock_, so other threads can read the old cache meanwhile.
std::vector<SocialManager::Json> SocialManager::refresh_for(const std::string& me,
                                                            const std::function<bool()>& keep_going) {
  const Fetched fetched = fetch(endpoint({"api", "friends", me}), keep_going);
  // An empty object is no friend list: it must not wipe the one we have.
  std::optional<std::vector<Json>> friends, pending;
  if (fetched.body && fetched.body->is_object() && !fetched.body->empty()) {
    // A body with "friends" but no "pendingInvites" is accepted and empties the invitations; one
    // whose "friends" is a text leaves both caches as they were.
    friends = social::object_list(*fetched.body, "friends");
    pending = social::object_list(*fetched.body, "pendingInvites");
  }
  std::lock_guard lock(lock_);
  // The user may have signed out or changed while the request ran: the answer is not theirs.
  if (!friends || !pending || signed_in_username() != me) return cached_locked(friends_cache_, me);
  cache_owner_ = me;
  friends_cache_ = std::move(*friends);
  pending_cache_ = std::move(*pending);
  // Only a success moves the time, so after a failure a stale list stays stale and the next poll
  // or getter asks again.
  last_fetch_ = options_.clock->monotonic_now();
  return friends_cache_;
}

std::vector<SocialManager::Json> SocialManager::get_friends(bool force_refresh) {
  const auto me = signed_in_username();
  if (!me) return {};
  if (!force_refresh) {
    std::lock_guard lock(lock_);
    if (cache_fresh_locked(*me, _CACHE_TTL)) return friends_cache_;
  }
  return refresh_for(*me, {});
}

std::vector<SocialManager::Json> SocialManager::get_pending_invites() {
  const auto me = signed_in_username();
  if (!me) return {};
  {
    std::lock_guard lock(lock_);
    if (cache_fresh_locked(*me, _CACHE_TTL)) return pending_cache_;
  }
  // The returned friends are not needed here; the invitations are read from the cache. lock_ was
  // free in between, so the owner has to be checked again.
  refresh_for(*me, {});
  std::lock_guard lock(lock_);
  return cached_locked(pending_cache_, *me);
}

// Serves the cache at any age. Names must match exactly, unlike the case-blind test in
// add_friend(), and a record without a "username" text matches nothing.
std::optional<SocialManager::Json> SocialManager::cached_friend(std::string_view friend_name) const {
  const auto me = signed_in_username();
  if (!me) return std::nullopt;
  std::lock_guard lock(lock_);
  if (cache_owner_ != *me) return std::nullopt;
  for (const Json& record : friends_cache_)
    if (social::text_of(record, "username") == friend_name) return record;
  return std::nullopt;
}

// A refresh in flight can still finish after this. It is dropped only if the username callback has
// already stopped giving the old name.
void SocialManager::clear_caches() {
  std::lock_guard lock(lock_);
  cache_owner_.clear();
  friends_cache_.clear();
  pending_cache_.clear();
  last_fetch_.reset();
}

std::pair<bool, SocialManager::Json> SocialManager::add_friend(std::string_view username) {
  const auto me = signed_in_username();
  if (!me) return {false, error_object("Zaloguj się")};
  // Case is ignored only for this test, so "Ola" cannot invite "ola"; the request carries the name
  // as typed.
  if (utf8_lower(username) == utf8_lower(*me))
    return {false, error_object("Nie możesz dodać samego siebie")};
  auto [status, body] = _api_post(endpoint({"api", "friends", "add"}),
                                  {{"fromUser", *me}, {"toUser", username}});
  if (status == 200) return {true, Json::object()};
  // The server's own words come first; "HTTP 500" and the like are made up only for an answer
  // without a body.
  if (body) return {false, std::move(*body)};
  return {false, error_object(fmt::format("HTTP {}", status))};
}

bool SocialManager::respond_invite(std::string_view from_user, bool accept) {
  const auto me = signed_in_username();
  if (!me) return false;
  const auto [status, body] = _api_post(endpoint({"api", "friends", "respond"}),
                                        {{"username", *me}, {"fromUser", from_user}, {"accept", accept}});
  if (status != 200) return false;
  // Fetches the lists now instead of waiting for the cache to age. A failed refresh does not
  // change the result, as the server has already taken the answer.
  refresh_for(*me, {});
  return true;
}

bool SocialManager::remove_friend(std::string_view friend_name) {
  const auto me = signed_in_username();
  if (!me) return false;
  if (!_api_delete(endpoint({"api", "friends", "remove"}),
                   {{"username", *me}, {"friendName", friend_name}}))
    return false;
  refresh_for(*me, {});
  return true;
}

// ---- direct chat ----

ChatHistory SocialManager::get_chat_history(std::string_view friend_name, std::size_t limit,
                                            std::size_t offset) {
  const auto me = signed_in_username();
  if (!me) return {{}, std::nullopt, "Zaloguj się"};
  const Fetched fetched = fetch(
      fmt::format("{}?limit={}&offset={}", endpoint({"api", "chat", *me, friend_name}), limit, offset));
  if (!fetched.body) return {{}, std::nullopt, fetched.error};
  const Json& body = *fetched.body;
  // object_list() would read an empty object as an empty page, and the failure would look like an
  // empty conversation. An object with other keys but no "messages" does give an empty page.
  auto messages = body.is_object() && !body.empty() ? social::object_list(body, "messages")
                                                    : std::nullopt;
  if (!messages) return {{}, std::nullopt, "Nieprawidłowa odpowiedź serwera"};
  ChatHistory history{std::move(*messages), std::nullopt, {}};
  // A total that is missing, negative or no integer stays unset; the messages are still given.
  if (const auto total = body.find("total");
      total != body.end() && total->is_number_integer() && total->get<std::int64_t>() >= 0)
    history.total = total->get<std::int64_t>();
  return history;
}

std::pair<bool, std::string> SocialManager::send_message(std::string_view to_user,
                                                         std::string_view content) {
  const auto me = signed_in_username();
  if (!me) return {false, "Zaloguj się"};
  // Held over the request and the append, so sends to one friend reach the server and the copy in
  // the same order. This name is only the lock's key; the copy is a .jsonl file.
  const auto held = file_lock_.lock_file(fmt::format("chat_{}_{}.json", *me, to_user),
                                         options_.send_lock_timeout);
  if (!held) return {false, "Timeout - zbyt wiele równoczesnych operacji"};

  const auto [status, body] = _api_post(endpoint({"api", "chat", "send"}),
                                        {{"fromUser", *me}, {"toUser", to_user}, {"content", content}});
  if (status != 200) {
    if (body)
      if (auto error = social::text_of(*body, "error")) return {false, std::move(*error)};
    return {false, fmt::format("HTTP {}", status)};
  }
  // Runs only after a 200, so the copy holds no refused message. A failed write is printed, yet
  // the send still counts as done, since the server has the message.
  append_local_copy(*me, to_user, content);
  return {true, "Wysłano"};
}

std::filesystem::path SocialManager::chat_copy_path(std::string_view me,
                                                    std::string_view friend_name) const {
  return options_.cache_dir /
         fmt::format("chat_{}_{}.jsonl", file_name_part(me), file_name_part(friend_name));
}

void SocialManager::append_local_copy(const std::string& me, std::string_view to_user,
                                      std::string_view content) {
  const Json record = {{"sender", me},
                       {"content", content},
                       {"timestamp", iso_local(options_.clock->now())}};
  std::error_code ignored;  // a missing folder shows up as the open's own failure
  std::filesystem::create_directories(options_.cache_dir, ignored);
  const std::string error = append_line(chat_copy_path(me, to_user), jsonl_line(record));
  if (!error.empty()) console::print("❌ Błąd zapisu lokalnej kopii: {}", error);
}

// ---- requests ----

std::string SocialManager::endpoint(std::initializer_list<std::string_view> segments) const {
  return net::url_with_segments(options_.api_url, segments);
}

net::Request SocialManager::prepared(net::Request request) const {
  request.with_timeouts(options_.connect_timeout, options_.read_timeout);
  // Asked for anew with each request, so a change of user takes effect from the next one.
  if (options_.headers) request.with_headers(options_.headers());
  return request;
}

SocialManager::Fetched SocialManager::fetch(const std::string& url,
                                            const std::function<bool()>& keep_going) {
  net::Request request = prepared(net::Request::get(url));
  request.keep_going = keep_going;
  const net::Response response = http_.send(request);
  if (!response.answered()) return {std::nullopt, net::failure_text(response)};
  // Read before the status is checked, because a refusal may carry its reason as JSON too.
  auto body = response.json();
  if (response.status != 200) {
    if (body)
      if (auto error = social::text_of(*body, "error")) return {std::nullopt, std::move(*error)};
    return {std::nullopt, fmt::format("HTTP {}", response.status)};
  }
  if (!body) return {std::nullopt, "Nieprawidłowa odpowiedź serwera"};
  return {std::move(body), {}};
}

std::optional<SocialManager::Json> SocialManager::_api_get(const std::string& url) {
  return fetch(url).body;
}

std::pair<long, std::optional<SocialManager::Json>> SocialManager::_api_post(const std::string& url,
                                                                             const Json& data) {
  const net::Response response = http_.send(prepared(net::Request::post_json(url, data)));
  if (response.transport == net::FailureKind::ConnectTimeout ||
      response.transport == net::FailureKind::ReadTimeout)
    return {TIMEOUT_STATUS, error_object(std::string(POST_TIMEOUT_TEXT))};
  if (!response.answered()) return {0, error_object(net::failure_text(response))};
  // Tested before parsing, because an empty text is not JSON and would turn a successful answer
  // into status 0 below.
  if (response.body.empty()) return {response.status, std::nullopt};
  auto body = response.json();
  // The real status is dropped, so callers that test for 200 treat an unreadable answer as a
  // failure.
  if (!body) return {0, error_object("Nieprawidłowa odpowiedź serwera")};
  return {response.status, std::move(body)};
}

bool SocialManager::_api_delete(const std::string& url, const Json& data) {
  return http_.send(prepared(net::Request::delete_json(url, data))).status == 200;
}

}  // namespace zorvex
