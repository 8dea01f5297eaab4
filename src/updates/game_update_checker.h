#pragma once

#include "client/game_record.h"
#include "core/paths.h"
#include "storage/database.h"
#include "updates/game_size_tracker.h"
#include "updates/update_info.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// Compares installed games with the catalogue: a game needs an update when the catalogue offers
// a newer version or a noticeably different size than the one recorded for its folder.
class GameUpdateChecker {
 public:
  using ProgressCallback = std::function<void(int current, int total, const std::string& game_id)>;
  using CatalogueLookup = std::function<GamePtr(std::string_view game_id)>;

  struct Options {
    Paths paths;
    CatalogueLookup get_game;  // the catalogue client's get_game
    GameSizeTracker* size_tracker = nullptr;
  };

  explicit GameUpdateChecker(Options options);

  // The update info record for the installed version, the no-update record, or nothing for a
  // game the catalogue does not know (or a failure). Without `game_data` the catalogue's record
  // is looked up. A game installed before sizes were recorded has its folder measured now.
  std::optional<update_info::Record> check_game_updates(const std::string& game_id,
                                                        const std::string& current_version,
                                                        GamePtr game_data = nullptr);

  // The records of every installed game that needs an update, in the database's order. While
  // another run is in progress it answers an empty list at once.
  std::vector<update_info::Record> check_all_installed_games(const ProgressCallback& progress = {});
  bool is_checking() const;

  // Whether `server_ver` is newer than `local_ver`: dotted whole numbers compared part by part
  // (missing parts count as 0); versions of any other form are newer when they differ.
  static bool _is_newer_version(std::string_view server_ver, std::string_view local_ver);

 private:
  // Records the folder's size for a game that has no usable size record yet.
  void record_size_if_unknown(const std::string& game_id, const GameRecord& game,
                              const std::string& version);
  std::vector<std::pair<std::string, std::string>> installed_games();

  Options options_;
  Database db_;
  mutable std::mutex lock_;
  bool checking_ = false;
};

}  // namespace zorvex
