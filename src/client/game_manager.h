#pragma once

#include "client/game_record.h"
#include "client/library_disk_copy.h"
#include "client/library_entry.h"
#include "core/clock.h"
#include "core/stoppable_loop.h"
#include "net/http_client.h"
#include "platform/process.h"
#include "storage/database.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zorvex {

// The client of the user's game library on the launcher server, and the launcher of installed
// games. It keeps the library list for a short while, adds and removes games on the server,
// reports installation status, starts a game's executable and remembers what it started. A
// background monitor polls the catalogue and notices newly published games.
//
// Library calls may come from several worker threads at once; only the library cache is shared
// between them. launch_game and is_game_running belong to the UI thread: `running_games` is
// touched nowhere else.
class GameManager {
 public:
  static constexpr std::chrono::seconds CACHE_TTL{15};
  static constexpr std::chrono::seconds CONNECT_TIMEOUT{3};
  static constexpr std::chrono::seconds READ_TIMEOUT{10};
  static constexpr std::chrono::seconds INSTALL_STATUS_TIMEOUT{3};
  static constexpr std::chrono::seconds STORE_CHECK_INTERVAL{15};

  using NewGamesCallback = std::function<void(const std::vector<GameRecord>& games)>;

  struct Options {
    std::string api_url;
    // The authorization headers of the signed-in user (the account manager's get_headers);
    // unset: library calls go out without them.
    std::function<net::HeaderMap()> headers;
    // The signed-in user's name (current_username in the program); unset or empty: nobody is
    // signed in.
    std::function<std::optional<std::string>()> username;
    // Where each user's last good library answer is kept for offline use (library_cache.json in
    // HOME); empty: in memory only.
    std::filesystem::path library_copy;
    Clock* clock = &real_clock();
    std::chrono::milliseconds store_check_interval = STORE_CHECK_INTERVAL;
    bool start_monitor = true;
    // Told about games that appeared in the catalogue while the launcher runs (monitor thread).
    NewGamesCallback on_new_games;
  };

  struct RunningGame {
    platform::Process process;
    std::string started_at;  // local ISO time of the start
  };

  struct MonitoringStatus {
    bool active = false;
    std::size_t known_games = 0;
    std::size_t notified_games = 0;
    std::size_t cache_size = 0;
    long long check_interval = 0;  // seconds
  };

  GameManager(Database& db, Options options);
  ~GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  // The signed-in user's library: from memory while younger than CACHE_TTL, else from the
  // server. A failure gives the last list received for this user, from memory or from the disk
  // copy, or an empty one. The list is the one kept, not a copy: a later answer replaces it and
  // leaves it as it was. Never null. Blocking.
  LibraryList get_server_library(bool force_refresh = false);
  // As get_server_library, but null (rather than an empty list) when nobody is signed in, or
  // the server did not answer with a list and no earlier list of this user is kept: for callers
  // that must tell an unreadable library from an empty one.
  LibraryList fetch_server_library(bool force_refresh = false);
  void invalidate_cache();

  // (true, the server's answer) or (false, the error text as a JSON string). Blocking.
  std::pair<bool, nlohmann::ordered_json> add_to_library_server(std::string_view game_id);
  bool remove_from_library_server(std::string_view game_id);
  bool update_install_status(std::string_view game_id, bool installed,
                             std::optional<std::string> install_path = std::nullopt);

  // UI thread only.
  std::pair<bool, std::string> launch_game(std::string_view game_id,
                                           const std::filesystem::path& install_path);
  bool is_game_running(std::string_view game_id);
  const std::map<std::string, RunningGame, std::less<>>& running_games() const {
    return running_games_;
  }

  std::optional<std::string> get_local_install_path(std::string_view game_id);

  // The first "*.exe" (any letter case) among the folder's entries in name order; otherwise the
  // first one found the same way in its subfolders, taken in name order. Two levels only.
  // `error` is set when the folder itself cannot be listed.
  static std::optional<std::filesystem::path> _find_executable(const std::filesystem::path& folder,
                                                               std::error_code& error);
  // The message of a failure answer: the JSON body's `error`, else "HTTP {status}"; for a body
  // that is not JSON, "Błąd HTTP {status}".
  static std::string _extract_error(const net::Response& response);

  // One catalogue check of the monitor. `keep_going` is asked while the request runs; the
  // monitor passes its own state so that stopping it ends a pending request.
  void _check_new_store_games(const std::function<bool()>& keep_going = {});

  void stop_monitoring();
  void restart_monitoring();
  MonitoringStatus get_monitoring_status() const;

 private:
  std::optional<std::string> signed_in_username() const;
  std::string library_url(std::string_view username) const;
  net::Request authorized(net::Request request) const;
  bool library_cache_fresh_locked(const std::string& username) const;
  LibraryList cached_library(const std::string& username);
  std::vector<GameRecord> _fetch_store_games(const std::function<bool()>& keep_going);
  void report_new_games(const std::vector<GameRecord>& games);
  void start_monitor();
  void update_last_played(std::string_view game_id);

  Database& db_;
  Options options_;
  net::HttpClient http_;
  std::optional<LibraryDiskCopy> library_copy_;

  mutable std::mutex lock_;  // the library cache, its user and its time
  LibraryList library_cache_;  // null when none is kept
  std::string library_user_;  // whose library the cache holds
  std::chrono::system_clock::time_point last_fetch_{};  // epoch when invalid

  std::map<std::string, RunningGame, std::less<>> running_games_;

  // Written by the monitor's checks only; the lock lets the status be read from elsewhere.
  mutable std::mutex monitor_lock_;
  std::vector<GameRecord> store_games_cache_;
  std::chrono::system_clock::time_point store_games_last_fetch_{};
  std::set<std::string, std::less<>> known_game_ids_;
  std::set<std::string, std::less<>> new_games_notified_;

  std::atomic<bool> monitoring_active_ = false;
  StoppableLoop monitor_;
};

}  // namespace zorvex
