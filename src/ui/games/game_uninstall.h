#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvex {
class Database;
}

namespace zorvex::ui {

struct UninstallResult {
  enum class Outcome { Uninstalled, NoRights, Failed };
  Outcome outcome = Outcome::Uninstalled;
  std::string error;  // what stopped it, for "Nie udało się odinstalować:\n{error}"
};

// Removes an installed game from the disk and from the local database (blocking; any thread).
// Only the folder the database records for the game is deleted, and only when, with links and
// ".." resolved, it lies strictly inside `games_dir`: a path named elsewhere, or one leading out
// through a link, is left alone while the record still goes. Links inside the folder are removed
// as links, never followed. Files that cannot be removed are passed over; when the folder is still
// there afterwards the record stays and the result says why.
UninstallResult uninstall_game_files(Database& db, std::string_view game_id,
                                     const std::filesystem::path& games_dir);

}  // namespace zorvex::ui
