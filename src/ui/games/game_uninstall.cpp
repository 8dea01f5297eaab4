/*
 * Deletes a game's recorded folder and then its database record, in that order, so a folder that
 * could not be removed keeps its record and the uninstall can be tried again. The tree walk
 * collects the first failure instead of stopping, and whether the folder still exists decides the
 * outcome. Exceptions from the database or the file system are turned into a Failed result.
 */
#include "ui/games/game_uninstall.h"

#include "core/console.h"
#include "core/os_error.h"
#include "core/paths.h"
#include "storage/database.h"

#include <cerrno>
#include <exception>
#include <system_error>

namespace zorvex::ui {
namespace {

namespace fs = std::filesystem;

// Removes what it can below and at `path` without following links; the first failure is kept.
void remove_tree(const fs::path& path, std::error_code& first_error) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (!error && fs::is_directory(status)) {
    fs::directory_iterator entries(path, error);
    if (!error)
      for (auto entry = entries; entry != fs::directory_iterator(); entry.increment(error)) {
        remove_tree(entry->path(), first_error);
        if (error) break;
      }
  }
  if (error && !first_error) first_error = error;
  // Tried even when the listing failed. A directory with a child left inside cannot be removed
  // either, and keeping the first error preserves the child's cause over that follow-up one.
  fs::remove(path, error);
  if (error && !first_error) first_error = error;
}

}  // namespace

UninstallResult uninstall_game_files(Database& db, std::string_view game_id,
                                     const fs::path& games_dir) {
  try {
    const std::optional<InstalledGame> installed = db.get_installed_game(game_id);
    const fs::path recorded = installed ? fs::path(installed->install_path) : fs::path();
    std::error_code error;
    if (!recorded.empty() && fs::exists(fs::symlink_status(recorded, error))) {
      if (lies_strictly_inside(recorded, games_dir)) {
        // Resolved first because remove_tree does not enter links: given a recorded path that is
        // itself a link, it would remove just the link.
        const fs::path folder = fs::weakly_canonical(recorded, error);
        std::error_code first_error;
        remove_tree(folder, first_error);
        if (fs::exists(fs::symlink_status(folder, error))) {
          console::print("❌ Nie usunięto folderu {}: {}", folder.string(),
                         first_error ? first_error.message() : "folder nadal istnieje");
          // Without a recorded error the code is 0, which matches neither rights error and falls
          // through to Failed.
          const int code = first_error.value();
          if (code == EACCES || code == EPERM) return {UninstallResult::Outcome::NoRights, {}};
          return {UninstallResult::Outcome::Failed,
                  first_error ? os_error_text(code) : "folder gry nadal istnieje"};
        }
        console::print("📁 Usunięto folder gry: {}", folder.string());
      } else {
        console::print("⚠️ Folder {} nie leży wewnątrz folderu gier: pozostawiony", recorded.string());
      }
    }
    db.remove_installed_game(game_id);
    return {};
  } catch (const DatabaseError& error) {
    console::print("❌ Błąd bazy danych przy odinstalowaniu {}: {}", game_id, error.what());
    return {UninstallResult::Outcome::Failed, database_problem_text(error)};
  } catch (const std::exception& error) {
    return {UninstallResult::Outcome::Failed, error.what()};
  }
}

}  // namespace zorvex::ui
