#pragma once

#include "core/clock.h"
#include "core/paths.h"
#include "core/task_group.h"
#include "net/http_client.h"
#include "updates/game_size_tracker.h"
#include "updates/update_info.h"
#include "updates/update_script_source.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace zorvex {

// Updates one installed game with the update script of the updater download location: fetches
// and verifies the script, runs it with the game's id, install folder, a work folder and the new
// version, follows its progress lines and, when it succeeds, records the new version and the
// folder's size. Each update runs on a worker thread of its own.
class GameUpdateManager {
 public:
  static constexpr std::string_view UPDATE_BAT_PATH = "/game-update.bat";
  static constexpr std::size_t MIN_BAT_SIZE = UpdateScriptSource::MIN_BAT_SIZE;

  using ProgressCallback = std::function<void(int progress, const std::string& status)>;
  using CompletionCallback = std::function<void(bool success, const std::string& message)>;
  // What the update's end does to the game's card; posted to the UI thread after the completion,
  // with true when the game was updated.
  using CardReset = std::function<void(bool updated)>;

  struct Options {
    Paths paths;
    std::string updater_url;           // the updater download location
    std::string publisher_public_key;  // base64 of the raw Ed25519 key scripts are signed with
    Clock* clock = &real_clock();
    GameSizeTracker* size_tracker = nullptr;
    // Why the game cannot be updated now (its download runs, the game runs), or empty. Asked on
    // the thread that calls update_game.
    std::function<std::string(const std::string& game_id)> busy_reason;
  };

  explicit GameUpdateManager(Options options);
  // Ends this manager's running updates and waits for their workers.
  ~GameUpdateManager();
  GameUpdateManager(const GameUpdateManager&) = delete;
  GameUpdateManager& operator=(const GameUpdateManager&) = delete;

  // (true, "Rozpoczęto aktualizację") once the update's worker runs; (false, why) when the game's
  // update already runs anywhere in the process or it cannot be updated now. Callbacks run on
  // the worker.
  std::pair<bool, std::string> update_game(const std::string& game_id,
                                           update_info::Record update_info,
                                           ProgressCallback progress_callback = {},
                                           CompletionCallback completion_callback = {},
                                           CardReset game_card = {});

  // The user asked to stop: the running script's whole process group is ended, the update
  // completes as cancelled and the installed game's records stay as they were.
  void cancel_update(const std::string& game_id);
  bool is_updating(const std::string& game_id) const;

  // UPDATE_BAT_URL.
  std::string update_bat_url() const;

 private:
  struct Update;
  using UpdatePtr = std::shared_ptr<Update>;

  void run(const UpdatePtr& update);
  void work(Update& update);
  void finish(Update& update, bool success, const std::string& message);
  void report(Update& update, int progress, const std::string& status);

  Options options_;
  net::HttpClient client_;
  mutable std::mutex lock_;
  std::map<std::string, UpdatePtr> active_updates_;
  TaskGroup workers_;  // last: joined before anything its workers use goes
};

}  // namespace zorvex
