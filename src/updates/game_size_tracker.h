#pragma once

#include "core/clock.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

// What game_sizes.json holds for one game, written with its keys in this order.
struct GameSizeRecord {
  std::string game_id;
  std::string game_name;
  std::string install_path;
  std::string version;
  double size_mb = 0;             // the install folder's size in MiB when recorded
  std::uintmax_t size_bytes = 0;  // the same in bytes
  std::string last_check;         // local ISO time of recording

  nlohmann::ordered_json to_json() const;
  // Empty when `value` is not an object; missing or mistyped keys read as empty or 0.
  static std::optional<GameSizeRecord> from_json(const nlohmann::ordered_json& value);
};

// The sizes of installed games as measured after their installation or last update, kept in
// game_sizes.json in HOME. An update is suspected when the catalogue's size differs noticeably
// from the recorded one. One instance for the process (`game_size_tracker`, made by the
// program's composition root); the download manager, the update checker and the update executor
// share it.
class GameSizeTracker {
 public:
  static constexpr std::string_view FILE_NAME = "game_sizes.json";
  // A size differs noticeably when it moves by more than this share of the recorded size...
  static constexpr double CHANGE_PERCENT = 5;
  // ...or by more than this many MiB.
  static constexpr double CHANGE_MB = 50;

  // Loads the file when it exists; an unreadable file counts as empty until the next recording
  // replaces it.
  explicit GameSizeTracker(std::filesystem::path file, Clock& clock = real_clock());
  GameSizeTracker(const GameSizeTracker&) = delete;
  GameSizeTracker& operator=(const GameSizeTracker&) = delete;

  std::optional<GameSizeRecord> get_game_size(const std::string& game_id) const;
  // In the order the games were first recorded.
  std::vector<GameSizeRecord> get_all_sizes() const;
  // Replaces the game's record, measuring the folder's bytes, and writes the file.
  void save_game_size(const std::string& game_id, const std::string& game_name,
                      const std::filesystem::path& install_path, const std::string& version,
                      double size_mb);
  // Whether the server's size differs noticeably from the recorded one. Nothing to compare (no
  // record, a record of 0, no server size) is no change: a game is never flagged for what it
  // does not know.
  bool check_size_changed(const std::string& game_id, double server_size_mb) const;
  double get_local_size_mb(const std::string& game_id) const;
  std::string get_stored_version(const std::string& game_id) const;
  void clear();

  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  void write_locked() const;

  std::filesystem::path file_;
  Clock& clock_;
  mutable std::mutex lock_;
  std::vector<GameSizeRecord> sizes_;
};

}  // namespace zorvex
