#pragma once

#include "client/game_record.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/stoppable_loop.h"
#include "core/task_group.h"
#include "install/archive_extractor.h"
#include "install/archive_transfer.h"
#include "install/download_job.h"
#include "install/free_space.h"
#include "install/speed_limit.h"
#include "install/sys_bic_registry.h"
#include "net/http_client.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvex {

// A plain-HTTP download address while the server speaks HTTPS.
inline constexpr std::string_view INSECURE_DOWNLOAD_TEXT =
    "Odrzucono nieszyfrowany adres pobierania (http://)";

struct QueueStatus {
  std::size_t queued = 0;
  std::size_t active = 0;
  std::vector<std::string> queue;  // names of the first queued games
};

struct DownloadStats {
  std::size_t active = 0;
  std::size_t queued = 0;
  double total_downloaded_mb = 0;
  double total_size_mb = 0;
  double progress_percent = 0;
};

// Installs games from the store: finds where a game's ZIP archive can be downloaded, downloads it
// with resume and retries, checks its MD5 digest, extracts it into the game's own folder and
// records the installation in the database, in SYS-BIC.json and on the server. Jobs wait in a
// first-in, first-out queue; at most MAX_CONCURRENT run at once, each on its own worker thread.
//
// Locks: `lock_` (running jobs) is taken before `queue_lock_` (the queue).
class DownloadManager {
 public:
  static constexpr std::size_t CHUNK_SIZE = 8388608;
  static constexpr int MAX_RETRIES = 5;
  static constexpr int RETRY_BACKOFF = 3;
  static constexpr std::pair<std::chrono::seconds, std::chrono::seconds> REQUEST_TIMEOUT{
      std::chrono::seconds(10), std::chrono::seconds(30)};
  static constexpr std::size_t MAX_CONCURRENT = 3;
  static constexpr std::string_view SYS_BIC_FILE = SysBicRegistry::FILE_NAME;
  static constexpr std::chrono::milliseconds PROCESSOR_PERIOD{1000};
  static constexpr std::chrono::milliseconds PROCESSOR_ERROR_PAUSE{5000};
  static constexpr std::chrono::milliseconds PROGRESS_INTERVAL{500};
  static constexpr std::chrono::milliseconds API_TIMEOUT{5000};
  static constexpr int WIDGET_CLOSE_DELAY_MS = 2000;
  static constexpr std::size_t QUEUE_NAMES_SHOWN = 5;
  static constexpr long POOL_CONNECTIONS = 20;
  // The paused jobs, kept across a restart: {"paused": [game record, ...], "sizes": {game id:
  // the archive's whole size in bytes, for the jobs whose transfer had learned it}}.
  static constexpr std::string_view PAUSED_FILE = "paused_downloads.json";

  struct Options {
    Paths paths;
    std::string api_url;
    Clock* clock = &real_clock();
    // The authorization headers of the signed-in user (the account manager's get_headers).
    std::function<net::HeaderMap()> headers;
    // The signed-in user's name (current_username in the program); unset or empty: the
    // installation is not reported to the server.
    std::function<std::optional<std::string>()> username;
    // The system's sound after a successful installation; none where the system has none.
    std::function<void()> completion_sound;
    // Told of each installation with the install folder's measured size, on the job's worker
    // (the size registry keeps it, so that a fresh install is never taken for a changed game).
    std::function<void(const GameRecord& game, const std::filesystem::path& folder,
                       double size_mb)>
        on_installed;
    // Where the free space of the download and install folders is asked; unset: the system.
    FreeSpaceQuery free_space;
    // The download speed limit at start, in MB/s; 0: none.
    double speed_limit_mb = 0;
    std::chrono::milliseconds processor_period = PROCESSOR_PERIOD;
    std::chrono::milliseconds progress_interval = PROGRESS_INTERVAL;
  };

  // Repairs SYS-BIC.json and starts the queue processor.
  explicit DownloadManager(Options options);
  // Stops the processor and the workers, keeping partial archives for a later resume.
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  // Queues the game. Callbacks run on the job's worker thread.
  std::pair<bool, std::string> download_game(GamePtr game, ProgressCallback progress = {},
                                             CompletionCallback completion = {},
                                             WidgetCloser widget = {});
  // Ends the game's job at once, without a completion, and deletes its archive.
  bool cancel_download(const std::string& game_id);
  // Ends the game's transfer (or takes it from the queue) without a completion, keeping its
  // partial archive and its place among the paused jobs, across a restart too. download_game
  // of a paused game resumes it: the transfer goes on from the partial archive.
  bool pause_download(const std::string& game_id);
  bool is_paused(const std::string& game_id) const;
  // The paused jobs' games, in the order they were paused.
  std::vector<GamePtr> paused_downloads() const;
  // How far a paused job had come: the bytes in its partial archive and the archive's whole size
  // (0 when no transfer of it had learned it). None when the game is not paused.
  std::optional<DownloadProgress> paused_progress(const std::string& game_id) const;
  // The speed limit of all transfers together, in MB/s (0: none); running ones follow at once.
  void set_speed_limit_mb(double mb_per_second);
  double speed_limit_mb() const;

  std::optional<DownloadProgress> get_download_status(const std::string& game_id) const;
  // Whether a job of the game is queued or running.
  bool has_job(const std::string& game_id) const;
  QueueStatus get_queue_status() const;
  DownloadStats get_download_stats() const;
  // Forgets running jobs that hold their whole archive; answers how many.
  std::size_t clear_finished();
  // Cancels every running job, stops taking queued ones and closes the connection pool.
  void shutdown();

  const Paths& paths() const { return options_.paths; }
  Clock& clock() const { return clock_; }

  // The steps of one job, public so that the benchmark can time each one alone. `job` may be one
  // the manager does not run: its callbacks are then simply called.
  std::string _resolve_url(const GameRecord& game);
  TransferOutcome _download_with_resume(DownloadJob& job, const std::string& url,
                                        const std::filesystem::path& archive);
  bool _verify_checksum(const std::filesystem::path& archive, const GameRecord& game);
  ExtractResult _extract_with_progress(DownloadJob& job, const std::filesystem::path& archive,
                                       const std::filesystem::path& folder);
  void _save_installation(const GameRecord& game, const std::filesystem::path& folder);

 private:
  using JobPtr = std::shared_ptr<DownloadJob>;

  void process_queue();
  bool is_queued_locked(const std::string& game_id) const;  // holding queue_lock_
  void start_job_locked(JobPtr job);
  void run_job(const JobPtr& job);
  void work(DownloadJob& job);
  // The end of a job by a failure that retrying would not mend.
  // `error` is for the user; the library's own `library_text`, if any, only for the console.
  void fail_unexpectedly(DownloadJob& job, const std::string& error,
                         const std::string& library_text = {});
  bool should_stop(const DownloadJob& job) const;
  // Takes the job off the running ones, holding lock_: a worker that winds down keeps any new
  // job of its game from starting until it has ended, since both would write one archive.
  void stop_running_locked(std::map<std::string, JobPtr>::iterator running);
  bool is_paused_locked(const std::string& game_id) const;  // holding lock_
  bool forget_paused_locked(const std::string& game_id);  // holding lock_; true: was paused
  void load_paused();
  void save_paused();
  // The game's archive and its rejection mark; holding lock_, with a plain-file-name id.
  void remove_archive(const std::string& game_id) const;
  void report(DownloadJob& job, int progress, const std::string& status);
  void complete(DownloadJob& job, bool success, const std::string& message);
  void report_to_server(const GameRecord& game, const std::filesystem::path& folder,
                        const std::string& version);
  net::HeaderMap auth_headers() const;

  Options options_;
  Clock& clock_;
  net::HttpClient client_;
  SysBicRegistry registry_;

  mutable std::mutex lock_;
  std::map<std::string, JobPtr> active_downloads_;
  mutable std::mutex queue_lock_;
  std::deque<JobPtr> download_queue_;

  std::vector<GamePtr> paused_;          // guarded by lock_
  std::map<std::string, std::int64_t> paused_sizes_;  // guarded by lock_; see PAUSED_FILE
  std::set<std::string> winding_down_;  // guarded by lock_
  std::mutex paused_file_lock_;         // taken before lock_; one writer of PAUSED_FILE at a time
  SpeedLimit speed_limit_;

  std::atomic<bool> closing_{false};
  StoppableLoop processor_;
  TaskGroup workers_;
};

}  // namespace zorvex
