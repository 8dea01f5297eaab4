/*
 * Polls for friend invitations, chat messages and newly listed games on a background loop, and
 * turns what is new into database rows and popups. tick() opens the database, then repeats one
 * round: load the user's document if that has not succeeded yet, run the three checks, send the
 * document if it changed, adjust the interval and wait. After stop() it saves a last time. The
 * document, the poll state, the interval, the answer cache and the dirty flag are shared with
 * other threads under mutex_, which is released before requests and popups. Popups reach the host
 * through post(), except in mark_all_read(), which already runs on the UI thread.
 */
#include "social/http_notification_manager.h"

#include "core/console.h"
#include "core/dispatcher.h"
#include "core/json_text.h"
#include "core/stack_trace.h"
#include "core/text.h"
#include "core/time_text.h"
#include "net/failure_text.h"
#include "net/url.h"
#include "social/chat_messages.h"
#include "social/social_manager.h"

#include <fmt/format.h>

#include <exception>

namespace zorvex {
namespace {

namespace rules = notification_rules;
using Json = nlohmann::ordered_json;

// Limits the text in the popup and in the row's message; the full content is kept in the row's
// data.
constexpr std::size_t NOTICE_CHARACTERS = 50;
constexpr std::size_t NAMES_IN_BATCH_KEY = 5;

// games_count 0 means that no count has been taken yet, which check_games() treats as a silent
// first run.
Json default_poll_state() {
  return {{"invites", 0}, {"messages", Json::object()}, {"games_count", 0}};
}

// A missing key or a value that is not a number gives the fallback instead of an exception, so odd
// content in the stored poll state reads as "nothing seen yet".
double number_or(const Json& object, const char* key, double fallback) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

}  // namespace

// username_ is read once here, and the document is loaded and saved under that name for the
// object's whole life, while the checks ask options_.username again. document_ is built from
// username_, so username_ has to be declared before it in the class.
HTTPNotificationManager::HTTPNotificationManager(Options options)
    : options_(std::move(options)),
      username_(options_.username ? options_.username().value_or("unknown") : "unknown"),
      interval_(PollInterval::DEFAULT_POLL_INTERVAL),
      poll_state_(default_poll_state()),
      document_(username_),
      http_(net::ClientOptions{.default_headers = {{"Accept", "application/json"},
                                                   {"Connection", "keep-alive"}},
                               .accept_encoding = "gzip, deflate",
                               .max_connections = 10,
                               .connect_retries = 2}) {
  // Started last, in the body, because tick() uses the members initialised above.
  if (options_.start_thread) loop_.start(std::chrono::milliseconds(0), [this] { tick(); });
}

HTTPNotificationManager::~HTTPNotificationManager() {
  // tick() leaves its loop when running_ is false, so the flag has to be cleared before the loop
  // itself is stopped.
  stop();
  loop_.stop();
}

void HTTPNotificationManager::stop() {
  // A second call does nothing, so the destructor after an explicit stop() leaves the headers
  // captured the first time in place.
  if (!running_.exchange(false)) return;
  {
    std::lock_guard lock(mutex_);
    // final_save() runs later on the loop thread and sends with these headers, not with whatever
    // options_.headers would give by then.
    final_headers_ = headers();
  }
  loop_.request_stop();
  console::line("🛑 HTTP Notification Manager stopped");
}

std::chrono::seconds HTTPNotificationManager::interval() const {
  std::lock_guard lock(mutex_);
  return interval_.current();
}

// ---- the thread --------------------------------------------------------------------------

bool HTTPNotificationManager::_start_up() {
  try {
    // Opened here, not in the constructor, so a database that fails to open is reported and tried
    // again on the next run of tick().
    db_.emplace(options_.db_path, *options_.clock);
    const auto base = PollInterval::from_setting(db_->get_setting("polling_interval", "45"));
    {
      std::lock_guard lock(mutex_);
      interval_ = PollInterval(base);
      // The stored state is laid over the defaults key by key: a stored {"games_count": 12} leaves
      // "invites" at 0 and "messages" empty. Text that does not parse, or is not an object, leaves
      // the defaults as they are.
      const JsonParse stored = parse_json(db_->get_polling_state("last_check", "{}"));
      if (stored.ok && stored.value.is_object())
        for (const auto& [key, value] : stored.value.items()) poll_state_[key] = value;
    }
    console::print("✅ HTTP Notification Manager started (interval: {}s)", base.count());
    // The cleanup goes first, so that rows it deletes are not offered to the user as old
    // notifications.
    _cleanup_old_notifications();
    _check_old_notifications();
    return true;
  } catch (const std::exception& e) {
    console::print("❌ Polling loop error: {}", e.what());
    return false;
  }
}

// One run lasts until stop() once the start succeeds; a failed start pauses and returns, leaving
// the retry to the loop.
void HTTPNotificationManager::tick() {
  if (!_start_up()) {
    // The loop runs this again straight after: the next try comes after a pause, not at once.
    wait(options_.signed_out_wait);
    return;
  }
  for (;;) {
    // Asked anew in every round, so a user who signs in later is picked up without a restart.
    // Rounds with nobody signed in leave the interval alone.
    const auto me = options_.username ? options_.username() : std::nullopt;
    if (!me || me->empty()) {
      if (!wait(options_.signed_out_wait)) break;
      continue;
    }
    bool ok = false;
    try {
      // Comes before the checks because they compare against the invitations, messages and games
      // the document already knows.
      if (!document_loaded_) _load_notifications();
      ok = _poll_cycle();
      _save_if_dirty();
    } catch (const std::exception& e) {
      console::print("❌ Polling loop error: {}", e.what());
      console::print_stack_trace();
      ok = false;
    }
    // Outside the try block, so a round that ended in an exception also counts as failed and
    // lengthens the wait.
    _adjust_interval(ok);
    // The interval is a bare count scaled by options_.second: a count of 45 with a unit of 1000 ms
    // waits 45 seconds, with a unit of 1 ms only 45 ms.
    if (!wait(interval().count() * options_.second)) break;
  }
  final_save();
}

// Returns false once stop() has been called, before or during the wait; the polling loop must then
// end.
bool HTTPNotificationManager::wait(std::chrono::milliseconds duration) {
  // On the poller's clock, so that a test can walk the loop through its intervals.
  options_.clock->sleep_for_unless(duration, [this] { return !running_; });
  return running_;
}

void HTTPNotificationManager::_save_if_dirty() {
  {
    std::lock_guard lock(mutex_);
    if (!dirty_ || !document_loaded_) return;
    // Cleared before the request, not after it: a change made by mark_all_read() while the
    // document is being sent sets the flag again and goes out in a later round.
    dirty_ = false;
  }
  _save_notifications(headers());
}

void HTTPNotificationManager::final_save() {
  try {
    // The local poll state is written first, so a failing request cannot cost it. The document is
    // then sent whether or not dirty_ is set.
    save_poll_state();
    net::HeaderMap headers;
    bool send = false;
    {
      std::lock_guard lock(mutex_);
      send = document_loaded_;
      headers = final_headers_.value_or(net::HeaderMap{});
    }
    // A document that never arrived from the server is not sent: it would replace the server's.
    if (send) _save_notifications(headers);
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd zapisu powiadomień: {}", e.what());
  }
  // Outside the try block, so the client is closed after a failed save too.
  http_.close();
}

void HTTPNotificationManager::_adjust_interval(bool success) {
  std::lock_guard lock(mutex_);
  if (success) {
    const bool backed_off = interval_.current() > interval_.base();
    interval_.succeeded();
    // Printed only by the success that brings the interval back to its base; at the base already,
    // backed_off is false and ordinary successes stay silent.
    if (backed_off && interval_.current() == interval_.base())
      console::print("✅ Przywrócono interval pollingu do {}s", interval_.current().count());
  } else if (interval_.failed()) {
    console::print("⚠️ Zwiększono interval pollingu do {}s", interval_.current().count());
  }
}

// ---- requests and the answer cache -------------------------------------------------------

net::HeaderMap HTTPNotificationManager::headers() const {
  return options_.headers ? options_.headers() : net::HeaderMap{};
}

std::string HTTPNotificationManager::url(std::initializer_list<std::string_view> segments) const {
  return net::url_with_segments(options_.api_url, segments);
}

// Returns the raw response, which lets the document's load and save tell a 404 from a missing
// answer. It does not touch unanswered_, so a failed load or save does not by itself lengthen the
// interval.
net::Response HTTPNotificationManager::exchange(net::Request request, const net::HeaderMap& headers) {
  request.with_timeouts(options_.connect_timeout, options_.read_timeout);
  request.headers.set("User-Agent", "ZorvexLauncher/" + options_.version);
  request.with_headers(headers);
  return http_.send(request);
}

std::optional<Json> HTTPNotificationManager::request(net::Request request,
                                                     const net::HeaderMap& headers) {
  const net::Response response = exchange(std::move(request), headers);
  // A server that does not answer fails the cycle, so the interval backs off while it is away.
  if (!response.answered() || response.status >= 500) unanswered_ = true;
  // Any other status gives no answer to the caller, but only server errors count against the
  // cycle: a 403 leaves unanswered_ alone, a 503 sets it.
  if (!response.answered() || response.status != 200) return std::nullopt;
  return response.json();
}

// Gives a copy, usable after the lock is released. An entry whose age equals the limit is already
// expired; it stays in the map until remember() overwrites it. Ages are measured on the monotonic
// clock, so changing the system time does not affect them.
std::optional<Json> HTTPNotificationManager::cached(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = cache_.find(key);
  if (found == cache_.end() ||
      options_.clock->monotonic_now() - found->second.stored >= CACHE_TTL.count() * options_.second)
    return std::nullopt;
  return found->second.answer;
}

void HTTPNotificationManager::remember(const std::string& key, const Json& answer) {
  // An empty object, an empty list or null is not kept, so the next check asks again instead of
  // reusing it.
  if (answer.empty()) return;
  std::lock_guard lock(mutex_);
  cache_[key] = {answer, options_.clock->monotonic_now()};
}

// ---- the document ------------------------------------------------------------------------

void HTTPNotificationManager::_load_notifications() {
  const net::Response response =
      exchange(net::Request::get(url({"api", "notifications", username_})), headers());
  // A 404 means the server has no document for this user yet. Marking the new one dirty makes the
  // save at the end of this round create it.
  if (response.answered() && response.status == 404) {
    console::print("📁 Tworzę nowy plik powiadomień dla {}", username_);
    std::lock_guard lock(mutex_);
    document_loaded_ = true;
    dirty_ = true;
    return;
  }
  const auto body = response.answered() && response.status == 200 ? response.json() : std::nullopt;
  // A missing "success" reads as null, which differs from true, so such a body is refused as well.
  if (!body || !body->is_object() || body->value("success", Json()) != true) {
    // Loaded again next cycle; until then nothing is sent, so the server's copy survives.
    console::print("⚠️ Błąd ładowania powiadomień: {}",
                   response.answered() ? fmt::format("HTTP {}", response.status)
                                       : net::failure_text(response));
    return;
  }
  const Json data = body->contains("data") ? (*body)["data"] : Json::object();
  std::lock_guard lock(mutex_);
  // Earlier rounds may have added entries while loading kept failing, so the server's data is
  // merged into the document instead of replacing it.
  document_.merge_from_server(data);
  document_loaded_ = true;
  console::print("📁 Załadowano powiadomienia dla {}", username_);
}

// The document is copied under the lock and sent without it, so a slow server does not hold up
// mark_all_read() on the UI thread.
void HTTPNotificationManager::_save_notifications(const net::HeaderMap& headers) {
  Json document;
  {
    std::lock_guard lock(mutex_);
    document = document_.for_saving(iso_now(), options_.version);
  }
  const net::Response response =
      exchange(net::Request::post_json(url({"api", "notifications", username_}), document), headers);
  if (!response.answered()) {
    console::print("⚠️ Błąd zapisu powiadomień: {}", net::failure_text(response));
    return;
  }
  if (response.status != 200) {
    console::print("⚠️ Błąd zapisu: HTTP {}", response.status);
    return;
  }
  // An unreadable body becomes {}, which has no "success" and is reported as "Unknown error" even
  // though the status was 200.
  const Json body = response.json().value_or(Json::object());
  if (body.is_object() && body.value("success", Json()) == true)
    console::line("💾 Zapisano powiadomienia (były zmiany)");
  else
    console::print("⚠️ Błąd zapisu: {}", chat::field_text(body, "error").empty()
                                             ? std::string("Unknown error")
                                             : chat::field_text(body, "error"));
}

HTTPNotificationManager::Json HTTPNotificationManager::_document() const {
  std::lock_guard lock(mutex_);
  return document_.json();
}

HTTPNotificationManager::Json HTTPNotificationManager::_poll_state() const {
  std::lock_guard lock(mutex_);
  return poll_state_;
}

void HTTPNotificationManager::save_poll_state() {
  // There is no database until _start_up() has opened one.
  if (!db_) return;
  Json state;
  {
    std::lock_guard lock(mutex_);
    state = poll_state_;
  }
  // Serialised and written after the lock is released, from the copy taken above.
  db_->set_polling_state("last_check", state.dump());
}

// ---- one cycle ---------------------------------------------------------------------------

bool HTTPNotificationManager::_poll_cycle() {
  const auto me = options_.username ? options_.username() : std::nullopt;
  // Nobody signed in counts as a success, so the interval does not grow because of it.
  if (!me || me->empty()) return true;
  // Reset for each cycle; request() sets it from within the checks, and the return value below
  // reports it.
  unanswered_ = false;
  try {
    // A check whose request fails returns normally and the next one still runs. An exception ends
    // the cycle, skipping the remaining checks and the save of the poll state.
    check_invites(*me);
    check_messages(*me);
    check_games();
    save_poll_state();
    return !unanswered_;
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd w pollingu: {}", e.what());
    return false;
  }
}

void HTTPNotificationManager::check_invites(const std::string& me) {
  // The user is part of the key, so after a change of account the previous user's answer is not
  // reused.
  const std::string key = "invites_" + me;
  auto answer = cached(key);
  if (!answer) {
    answer = request(net::Request::get(url({"api", "friends", me})),
                     headers());
    if (!answer) return;
    remember(key, *answer);
  }
  if (!answer->is_object() || !answer->contains("pendingInvites") ||
      !(*answer)["pendingInvites"].is_array())
    return;
  std::vector<Json> fresh;
  {
    std::lock_guard lock(mutex_);
    for (const Json& invite : (*answer)["pendingInvites"]) {
      const std::string from = chat::field_text(invite, "from");
      // add_invite() returning false drops a sender the document already holds. A cached answer
      // read again therefore announces nothing twice.
      if (from.empty() || !document_.add_invite(from)) continue;
      dirty_ = true;
      fresh.push_back(invite);
    }
  }
  // Done after the lock is released, since each notification reads and writes the database.
  for (const Json& invite : fresh) notify_invite(invite);
  std::lock_guard lock(mutex_);
  poll_state_["invites"] = epoch_seconds(options_.clock->now());
}

void HTTPNotificationManager::check_messages(const std::string& me) {
  if (options_.social == nullptr) return;
  const auto friends = options_.social->get_friends();
  std::vector<FriendNotices> found;
  // Friends are asked about in slices of BATCH_SIZE. If that were 20, 45 friends would take three
  // requests, for indexes 0 to 19, 20 to 39 and 40 to 44.
  for (std::size_t start = 0; start < friends.size(); start += BATCH_SIZE) {
    Json names = Json::array();
    for (std::size_t i = start; i < std::min(friends.size(), start + BATCH_SIZE); ++i)
      if (const std::string name = chat::field_text(friends[i], "username"); !name.empty())
        names.push_back(name);
    // A slice in which no friend has a name needs no request.
    if (names.empty()) continue;
    // Built from the user and at most the first five names, for example "messages_me_a,b,c" for
    // three friends.
    std::string key = "messages_" + me + "_";
    for (std::size_t i = 0; i < std::min(names.size(), NAMES_IN_BATCH_KEY); ++i) {
      if (i) key += ',';
      key += names[i].get_ref<const std::string&>();
    }
    auto answer = cached(key);
    if (!answer) {
      answer = request(net::Request::post_json(url({"api", "chat", "batch"}),
                                               {{"username", me}, {"friends", names}}),
                       headers());
      // Gives up this slice only; the others are still asked.
      if (!answer) continue;
      remember(key, *answer);
    }
    // An answer that is not an object yields end(), so it is skipped by the same test as one
    // without the list.
    const auto by_friend = answer->is_object() ? answer->find("messages_by_friend") : answer->end();
    if (by_friend == answer->end() || !by_friend->is_object()) continue;
    const SystemTime now = options_.clock->now();
    // Held to the end of this slice. The lambda below reads document_ under it and must not lock
    // again, because std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    Json& seen = poll_state_["messages"];
    // The start copies stored values without checking their type, so "messages" may be something
    // other than an object.
    if (!seen.is_object()) seen = Json::object();
    for (const auto& item : by_friend->items()) {
      const std::string friend_name = item.key();
      const Json& records = item.value();
      if (!records.is_array()) continue;
      const std::string seen_key = "msg_" + friend_name;
      // The friend's stored "msg_" mark goes in, or 0 for a friend with no mark yet, and the
      // returned mark replaces it below even when nothing was selected.
      const auto selected = rules::select_new_messages(
          friend_name, records.get<std::vector<Json>>(), me, number_or(seen, seen_key.c_str(), 0),
          [&](const std::string& message_key) { return document_.message_known(friend_name, message_key); },
          now);
      seen[seen_key] = selected.last_seen;
      if (!selected.selected.empty()) found.push_back({friend_name, selected.selected});
    }
  }
  if (found.empty()) return;
  std::size_t total = 0;
  for (const auto& one : found) total += one.notices.size();
  // Decided on the totals over all slices: two friends with 3 and 4 notices give show_grouped(2,
  // 7). If grouped, the messages enter the document only when the popup's callback runs
  // mark_all_read(); otherwise notify_message() adds them one by one.
  if (rules::show_grouped(found.size(), total)) {
    // found is captured by value in both lambdas because they may run after this function has
    // returned.
    post([this, found](NotificationHost& host) {
      host.show_grouped_messages(found, [this, found] { mark_all_read(found); });
    });
    return;
  }
  for (const auto& one : found)
    for (const auto& notice : one.notices) notify_message(notice);
}

void HTTPNotificationManager::check_games() {
  auto answer = cached("games_list");
  if (!answer) {
    Json list = Json::array();
    if (options_.games)
      for (const KnownGame& game : options_.games()) list.push_back({{"id", game.id}, {"name", game.name}});
    answer = list;
    remember("games_list", list);
  }
  // Leaves before the count is touched: storing 0 for an empty list would make the next full list
  // look like a first count, and its new games would go unannounced.
  if (answer->empty()) return;
  const auto count = static_cast<std::int64_t>(answer->size());
  std::int64_t known_count = 0;
  {
    std::lock_guard lock(mutex_);
    known_count = static_cast<std::int64_t>(number_or(poll_state_, "games_count", 0));
  }
  if (known_count == 0) {
    // The first count: everything there is counts as known, and nobody hears of it.
    for (const Json& game : *answer) {
      const std::string id = chat::field_text(game, "id");
      // The database call stays outside the lock, which is why the lock is taken anew for each
      // game.
      db_->mark_new_game_notified(id);
      std::lock_guard lock(mutex_);
      // add_game() stands on the left on purpose: with dirty_ first, the short-circuit would skip
      // the call once the flag was set.
      dirty_ = document_.add_game(id) || dirty_;
    }
    std::lock_guard lock(mutex_);
    poll_state_["games_count"] = count;
    return;
  }
  // With 12 known, a list of 11 or 12 ends here and the known count stays 12; a list of 13 goes on
  // to look for the newcomer.
  if (count <= known_count) return;
  for (const Json& game : *answer) {
    const std::string id = chat::field_text(game, "id");
    {
      std::lock_guard lock(mutex_);
      if (document_.game_known(id)) continue;
    }
    const std::string key = "new_game_" + id;
    // A second record beside the document: a game the document does not hold but the database has
    // marked is added to the document without another popup.
    if (!db_->is_message_notified("new_game", key)) {
      std::string name = chat::field_text(game, "name");
      notify_game(id, name.empty() ? "Unknown" : name);
      // Marked after the notification, so if that throws, the game stays unmarked and the count
      // unchanged, and the next cycle tries again.
      db_->mark_message_notified("new_game", key);
    }
    std::lock_guard lock(mutex_);
    dirty_ = document_.add_game(id) || dirty_;
  }
  std::lock_guard lock(mutex_);
  poll_state_["games_count"] = count;
}

// ---- the handlers ------------------------------------------------------------------------

void HTTPNotificationManager::post(std::function<void(NotificationHost&)> fn) {
  // Without a host the popups are dropped, while the callers' database rows are still written.
  if (options_.host == nullptr) return;
  // The host pointer is copied into the task, so running it does not reach through this object.
  ui::post(options_.host_guard, [host = options_.host, fn = std::move(fn)] { fn(*host); });
}

void HTTPNotificationManager::notify_invite(const Json& invite) {
  std::string from = chat::field_text(invite, "from");
  if (from.empty()) from = "Unknown";
  // An unread row about the same sender is enough; no second row or popup is made.
  if (rules::invite_waiting(db_->get_unread_notifications("friend_invite"), from)) return;
  const std::string message = rules::invite_message(from);
  // The row is added before the popup is posted because the popup carries its id.
  const auto id = db_->add_notification("friend_invite", "👥 Nowe zaproszenie do znajomych!", message,
                                        nlohmann::json(invite));
  post([id, message](NotificationHost& host) {
    host.show_notification_popup("👥 Nowe zaproszenie!", message, id,
                                 [&host] { host.nav("friends"); });
    host.update_notification_badge();
  });
}

void HTTPNotificationManager::notify_message(const rules::PendingNotice& notice) {
  // Read for every message, so a changed setting applies from the next one. Any value but "1"
  // means silence.
  if (db_->get_setting("sound_notifications", "0") == "1")
    post([](NotificationHost& host) { host.play_notification_sound(); });
  {
    std::lock_guard lock(mutex_);
    // Recorded as known before the row and popup are made, so that later selections can recognise
    // this message's key.
    dirty_ = document_.add_message(notice.from, notice.key) || dirty_;
  }
  const std::string shown = utf8_prefix(notice.content, NOTICE_CHARACTERS);
  const auto id = db_->add_notification(
      "new_message", fmt::format("💬 Nowa wiadomość od {}", notice.from), shown,
      {{"from", notice.from}, {"content", notice.content}, {"timestamp", notice.timestamp},
       {"key", notice.key}});
  post([id, from = notice.from, text = fmt::format("{}: {}", notice.from, shown)](NotificationHost& host) {
    host.show_notification_popup("💬 Nowa wiadomość!", text, id,
                                 [&host, from] { host.open_chat_with_friend(from); });
    host.update_notification_badge();
  });
}

void HTTPNotificationManager::notify_game(const std::string& game_id, const std::string& game_name) {
  // Skips a game that an unread row already announces, as notify_invite() does for a sender.
  if (rules::new_game_waiting(db_->get_unread_notifications("new_game"), game_id, game_name)) return;
  const auto id = db_->add_notification("new_game", "🎮 Nowa gra w sklepie!",
                                        rules::new_game_message(game_name),
                                        {{"gameId", game_id}, {"gameName", game_name}});
  post([id, game_id, text = fmt::format("{} jest już dostępna w sklepie!", game_name)](NotificationHost& host) {
    host.show_notification_popup("🎮 Nowa gra!", text, id,
                                 [&host, game_id] { host.show_store_game_details_by_id(game_id); });
    host.update_notification_badge();
  });
}

// Opens its own database because db_ is used by the loop thread without a lock. The document
// change only sets dirty_; the loop sends it at its next save.
void HTTPNotificationManager::mark_all_read(const std::vector<FriendNotices>& friends) {
  // On the UI thread: a few local rows, no request.
  Database db(options_.db_path, *options_.clock);
  std::size_t total = 0;
  for (const auto& one : friends)
    for (const auto& notice : one.notices) {
      {
        std::lock_guard lock(mutex_);
        dirty_ = document_.add_message(notice.from, notice.key) || dirty_;
      }
      db.mark_message_notified("chat_message", notice.key);
      ++total;
    }
  if (options_.host == nullptr) return;
  options_.host->update_notification_badge();
  // Called directly and not through post(), since this already runs on the UI thread. No row
  // stands behind this popup, so it gets no id and no click action.
  options_.host->show_notification_popup(
      "✅ Przeczytane", fmt::format("Oznaczono {} wiadomości jako przeczytane", total), std::nullopt, {});
}

// ---- at the start ------------------------------------------------------------------------

void HTTPNotificationManager::_cleanup_old_notifications() {
  // A failure is printed and goes no further; left to escape, it would make _start_up() fail and
  // the whole start would be repeated.
  try {
    for (const char* statement :
         {"DELETE FROM notifications WHERE created_at < datetime('now', '-30 days')",
          "DELETE FROM notified_messages WHERE created_at < datetime('now', '-30 days')"})
      db_->_execute(statement, {}, true, false);
    console::line("🧹 Oczyszczono stare powiadomienia");
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd czyszczenia: {}", e.what());
  }
}

void HTTPNotificationManager::_check_old_notifications() {
  std::vector<NotificationRow> old;
  const SystemTime now = options_.clock->now();
  for (NotificationRow& row : db_->get_unread_notifications()) {
    const auto read = read_iso_date_time(row.created_at);
    const auto at = read ? read->instant() : std::nullopt;
    // A row whose creation time cannot be read has no known age and is passed over.
    if (!at) continue;
    // Whole days, rounded down: 47 hours count as 1 day, 48 hours as 2.
    if (std::chrono::floor<std::chrono::days>(now - *at).count() >= OLD_MESSAGES_THRESHOLD_DAYS)
      old.push_back(std::move(row));
  }
  if (old.empty()) return;
  post([old](NotificationHost& host) { host.show_old_notifications(old); });
}

}  // namespace zorvex
