#pragma once

#include "core/clock.h"
#include "core/stoppable_loop.h"
#include "net/http_client.h"
#include "social/notification_document.h"
#include "social/notification_host.h"
#include "social/poll_interval.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorvex {

class SocialManager;

// Turns what happens on the server into the launcher's notifications: friend invitations, new
// direct messages and new games of the catalogue. It polls on a thread of its own at an
// adaptive interval, decides what is new with the user's notification document on the server
// and the poll state in the database, writes notification rows and asks the window, through
// its NotificationHost, for toasts, the badge and the pages a toast opens.
//
// Nothing of it waits on the UI thread: the constructor only starts the thread, which loads the
// document before its first cycle; stop() hands the last save to that thread.
class HTTPNotificationManager {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr std::chrono::seconds CACHE_TTL{60};
  static constexpr std::size_t BATCH_SIZE = 20;
  static constexpr int OLD_MESSAGES_THRESHOLD_DAYS = 7;
  static constexpr int CLEANUP_DAYS = 30;
  static constexpr std::chrono::seconds API_CONNECT_TIMEOUT{5};
  static constexpr std::chrono::seconds API_READ_TIMEOUT{10};
  static constexpr std::chrono::seconds SIGNED_OUT_WAIT{5};

  struct KnownGame {
    std::string id;
    std::string name;
  };

  struct Options {
    std::string api_url;
    std::function<net::HeaderMap()> headers;  // the signed-in user's authorization headers
    std::function<std::optional<std::string>()> username;  // empty: nobody is signed in
    std::filesystem::path db_path;  // launcher.db: the poller's thread opens its own handle
    SocialManager* social = nullptr;  // the friend list of the message check
    std::function<std::vector<KnownGame>()> games;  // the catalogue client's current games
    std::string version;  // the launcher's VERSION, written into the document
    NotificationHost* host = nullptr;
    std::weak_ptr<const void> host_guard;  // posts to the host are dropped once it has gone
    Clock* clock = &real_clock();
    // How long one second of the interval, the back-off and the answer cache lasts (shorter
    // only in whole-program test runs).
    std::chrono::milliseconds second = std::chrono::seconds(1);
    std::chrono::milliseconds signed_out_wait = SIGNED_OUT_WAIT;
    std::chrono::milliseconds connect_timeout = API_CONNECT_TIMEOUT;
    std::chrono::milliseconds read_timeout = API_READ_TIMEOUT;
    bool start_thread = true;  // tests run the steps themselves
  };

  explicit HTTPNotificationManager(Options options);
  ~HTTPNotificationManager();
  HTTPNotificationManager(const HTTPNotificationManager&) = delete;
  HTTPNotificationManager& operator=(const HTTPNotificationManager&) = delete;

  // Ends the polling: the poll state is saved and the document sent once more by the thread,
  // with the headers of now (a logout clears the token right after).
  void stop();
  bool running() const { return running_; }

  const std::string& username() const { return username_; }
  std::chrono::seconds interval() const;

  // The steps of the thread, for tests that drive it themselves. The first opens the thread's
  // database handle, reads the interval and the poll state, clears old rows and reminds of
  // old unread ones.
  bool _start_up();
  void _load_notifications();
  // One cycle: the invitation, message and games checks, then the poll state saved. False when
  // it failed, or when a request of it got no answer from the server.
  bool _poll_cycle();
  // Sends the document when it changed since it was last sent, and only once it has come from
  // the server (or the server said there is none).
  void _save_if_dirty();
  // Adjusts the interval after a cycle.
  void _adjust_interval(bool success);
  void _save_notifications(const net::HeaderMap& headers);
  void _cleanup_old_notifications();
  void _check_old_notifications();
  Json _poll_state() const;
  Json _document() const;

 private:
  struct Cached {
    Json answer;
    std::chrono::steady_clock::time_point stored;
  };

  void tick();
  // Waits `duration`; false when stop() came meanwhile.
  bool wait(std::chrono::milliseconds duration);
  void final_save();
  net::HeaderMap headers() const;
  net::Response exchange(net::Request request, const net::HeaderMap& headers);
  // The JSON body of a 200 answer; nothing for anything else.
  std::optional<Json> request(net::Request request, const net::HeaderMap& headers);
  std::optional<Json> cached(const std::string& key);
  void remember(const std::string& key, const Json& answer);
  void check_invites(const std::string& me);
  void check_messages(const std::string& me);
  void check_games();
  void notify_invite(const Json& invite);
  void notify_message(const notification_rules::PendingNotice& notice);
  void notify_game(const std::string& game_id, const std::string& game_name);
  void mark_all_read(const std::vector<FriendNotices>& friends);
  void save_poll_state();
  void post(std::function<void(NotificationHost&)> fn);
  std::string url(std::initializer_list<std::string_view> segments) const;

  Options options_;
  std::string username_;
  std::optional<Database> db_;  // the poller thread's handle

  mutable std::mutex mutex_;  // everything below
  PollInterval interval_;
  Json poll_state_;
  NotificationDocument document_;
  bool document_loaded_ = false;  // the server's copy arrived (or it said there is none)
  bool dirty_ = false;
  std::map<std::string, Cached> cache_;
  std::optional<net::HeaderMap> final_headers_;
  bool unanswered_ = false;  // a request of this cycle got no answer (poller thread only)

  net::HttpClient http_;
  std::atomic<bool> running_ = true;
  StoppableLoop loop_;  // last: stopped before anything its thread uses goes
};

}  // namespace zorvex
