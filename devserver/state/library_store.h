#pragma once

#include "state/sqlite_db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::devserver {

struct LibraryEntry {
  std::string game_id;
  bool installed = false;
  std::optional<std::string> install_path;
  std::optional<std::string> version;  // the installed version last reported
  std::string added_at;
};

struct InstallReport {
  bool installed = false;
  std::optional<std::string> install_path;
  std::optional<std::string> version;
};

// Each account's games, in the order they were added.
class LibraryStore {
 public:
  explicit LibraryStore(SqliteDb& db);

  std::vector<LibraryEntry> entries(std::int64_t account_id);
  // False when the game is already in the library.
  bool add(std::int64_t account_id, std::string_view game_id, std::string_view added_at);
  // False when the game is not in the library.
  bool report_install(std::int64_t account_id, std::string_view game_id, const InstallReport& report);
  bool remove(std::int64_t account_id, std::string_view game_id);

 private:
  SqliteDb& db_;
};

}  // namespace zorvex::devserver
