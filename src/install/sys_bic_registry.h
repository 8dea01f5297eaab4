#pragma once

#include "core/json_file.h"
#include "core/time_text.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace zorvex {

// One game's entry in the registry.
struct InstalledGameEntry {
  std::string game_id;
  std::string game_name;
  std::string install_path;
  std::string version;
  double size_mb = 0;
  std::string installed_at;  // local ISO time, also written as last_updated
};

// The installation registry SYS-BIC.json in HOME. Two writers share it, the download manager
// (games, last_update, total_games, total_size_mb) and the self-updater (file_size_bytes,
// last_check, file_url). Each write reads the whole object, changes only its writer's keys and
// writes everything back through SYS-BIC.tmp, holding one lock for the whole process.
class SysBicRegistry {
 public:
  static constexpr std::string_view FILE_NAME = "SYS-BIC.json";

  explicit SysBicRegistry(std::filesystem::path file);

  // The lock that every read-modify-write of the registry in this process holds.
  static std::mutex& lock();

  // What a reader assumes for a key the file lacks.
  static const nlohmann::ordered_json& defaults();

  // The file's keys laid over the defaults; the defaults alone when the file is missing or is not
  // a JSON object.
  nlohmann::ordered_json read() const;

  // At start: a missing file becomes the defaults; an unreadable one is kept beside it under a
  // dated name (reported on the console) and replaced by the defaults; missing default keys are
  // added. `now` dates the kept copy.
  FileResult repair(SystemTime now) const;

  // Replaces the game's entry whole and brings the totals and last_update up to date.
  FileResult record_game(const InstalledGameEntry& entry, const std::string& now) const;

  // The self-updater's write: `keys` merged into the object; a missing or unreadable file becomes
  // an object of these keys alone.
  FileResult merge_keys(const nlohmann::ordered_json& keys) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  FileResult write(const nlohmann::ordered_json& registry) const;

  std::filesystem::path file_;
};

}  // namespace zorvex
