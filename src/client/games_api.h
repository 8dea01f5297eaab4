#pragma once

#include "client/catalogue_disk_copy.h"
#include "client/game_record.h"
#include "core/clock.h"
#include "core/stoppable_loop.h"
#include "core/task_group.h"
#include "core/time_text.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvex {

// The launcher's only source of the game catalogue: fetched from the server with retries, kept
// in memory for 15 minutes, mirrored to games_cache.json so the store shows without the server,
// refreshed in the background, and published as games_data() on every adoption.
class GamesAPI {
 public:
  static constexpr std::chrono::seconds CACHE_TTL{900};
  static constexpr std::chrono::seconds SERVER_CHECK_TTL{30};
  static constexpr int MAX_RETRIES = 3;
  static constexpr int RETRY_BACKOFF = 2;
  static constexpr std::chrono::seconds CONNECT_TIMEOUT{5};
  static constexpr std::chrono::seconds READ_TIMEOUT{15};
  static constexpr std::chrono::seconds DISK_COPY_MAX_AGE{86400};
  static constexpr std::chrono::seconds AUTO_REFRESH_PERIOD{CACHE_TTL / 2};

  struct Options {
    std::string api_url;
    std::filesystem::path home;  // holds games_cache.json
    Clock* clock = &real_clock();
    std::chrono::milliseconds auto_refresh_period = AUTO_REFRESH_PERIOD;
    std::chrono::milliseconds read_timeout = READ_TIMEOUT;
    bool start_auto_refresh = true;
    // The disk copy is read on a worker from construction on, its first screenful of games
    // published before the rest is read (see wait_for_first_screenful); otherwise the
    // constructor reads it.
    bool load_disk_copy_in_background = false;
    // How old the catalogue must be for the auto-refresh to fetch it.
    std::chrono::milliseconds refresh_age = CACHE_TTL;
  };

  // The games a store shows on its first screen, and some to spare.
  static constexpr std::size_t FIRST_SCREENFUL = 60;

  struct CacheStats {
    std::size_t games_count = 0;
    double cache_age = 0;  // seconds since the fetch, one decimal
    int cache_ttl = static_cast<int>(CACHE_TTL.count());
    bool is_fresh = false;
    bool file_exists = false;
    double file_size = 0;  // KiB, two decimals
  };

  explicit GamesAPI(Options options);
  ~GamesAPI();
  GamesAPI(const GamesAPI&) = delete;
  GamesAPI& operator=(const GamesAPI&) = delete;

  // (online, health data or null). An answer younger than 30 s is reused. Blocking.
  std::pair<bool, nlohmann::ordered_json> check_server_online(
      std::chrono::seconds timeout = std::chrono::seconds(8));
  bool force_reconnect();

  // Memory when fresh, else the server, else the fallback. Blocking; waits for a disk copy
  // being read.
  CataloguePtr fetch_games(bool force_refresh = false);
  // The start's fetch: once a disk copy read in the background has published its first
  // screenful, and the file is young enough to count as fresh, the start goes on while the rest
  // is read (and, should the whole copy turn out stale or damaged, the reader asks the server
  // itself); otherwise fetch_games(). Blocking.
  void fetch_games_for_start();
  // Runs `fn` on the reading worker once the disk copy read in the background has been adopted
  // whole (or has failed); false, and `fn` never runs, when no such read is under way.
  bool when_disk_copy_adopted(std::function<void()> fn);
  GamePtr get_game(std::string_view game_id) const;
  std::vector<GamePtr> get_all_games(bool force_refresh = false);
  std::vector<GamePtr> get_games_by_genre(std::string_view genre) const;
  std::vector<GamePtr> search_games(std::string_view query) const;
  std::size_t get_game_count() const;
  double get_total_size_mb() const;
  void clear_cache();
  void refresh_cache();
  CacheStats get_cache_stats() const;
  void shutdown();

  bool server_ready() const { return server_ready_; }
  std::optional<SystemTime> last_update() const;
  const std::filesystem::path& cache_file() const { return cache_file_; }

 private:
  CataloguePtr snapshot() const;
  void adopt(CataloguePtr catalogue, double timestamp);
  bool is_fresh_locked(double now) const;
  double now_seconds() const;

  CataloguePtr fetch_with_retry();
  CataloguePtr fallback();
  bool load_disk_cache(const FirstRecords& first = {});
  void load_disk_copy_in_background();
  // Blocks while the disk copy is being read in the background.
  void wait_for_disk_copy() const;
  CataloguePtr loaded_snapshot() const;
  void save_disk_cache_in_background();
  void save_disk_cache();
  void auto_refresh_tick();

  Options options_;
  std::filesystem::path cache_file_;
  net::HttpClient http_;

  mutable std::mutex cache_lock_;  // the catalogue and its time stamp
  CataloguePtr games_cache_;
  double cache_timestamp_ = 0;
  // Bumped by every adoption; a save clears "dirty" only for the generation it wrote.
  std::uint64_t generation_ = 0;
  std::uint64_t saved_generation_ = 0;

  std::atomic<bool> server_ready_ = false;
  mutable std::mutex status_mutex_;
  std::optional<SystemTime> last_update_;
  double last_server_check_ = 0;
  std::pair<bool, nlohmann::ordered_json> cached_server_status_{false, nullptr};

  // The disk copy read in the background.
  mutable std::mutex load_mutex_;
  mutable std::condition_variable load_changed_;
  bool loading_ = false;
  bool first_screenful_published_ = false;
  bool start_went_on_early_ = false;
  std::vector<std::function<void()>> after_load_;

  TaskGroup background_;
  StoppableLoop auto_refresh_;
};

}  // namespace zorvex
