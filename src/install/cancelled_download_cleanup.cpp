/*
 * Deletes, as far as it can, the files a cancelled download of one game can leave, waiting on the
 * given clock first and printing failures instead of throwing.
 */
#include "install/cancelled_download_cleanup.h"

#include "core/console.h"
#include "install/game_id.h"

#include <system_error>

namespace zorvex {
namespace {

void report(const std::error_code& ec, const std::filesystem::path& path) {
  if (ec && ec != std::errc::no_such_file_or_directory)
    console::print("⚠️ Błąd czyszczenia: {}: {}", path.string(), ec.message());
}

}  // namespace

void CancelledDownloadCleanup::run(const std::string& game_id) {
  // The id becomes part of paths given to remove_all, so one that is not a plain file name ends
  // the run before anything is deleted.
  if (!is_plain_file_name(game_id)) return;
  clock_.sleep_for(START_DELAY);

  std::error_code ignored;
  std::filesystem::remove_all(paths_.games_dir / game_id, ignored);
  remove_archive(paths_.downloads_dir / (game_id + ".zip"));

  const std::string piece_prefix = game_id + ".zip.part";
  std::error_code ec;
  // A failed open or increment lands in ec, ends the loop and is printed after it.
  for (std::filesystem::directory_iterator it(paths_.downloads_dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->path().filename().string().starts_with(piece_prefix)) continue;
    std::error_code removed;
    std::filesystem::remove(it->path(), removed);
    report(removed, it->path());
  }
  report(ec, paths_.downloads_dir);

  const auto backup = paths_.downloads_dir / (game_id + "_backup");
  std::filesystem::remove_all(backup, ec);
  report(ec, backup);
}

void CancelledDownloadCleanup::remove_archive(const std::filesystem::path& archive) {
  std::error_code ec;
  std::filesystem::remove(archive, ec);
  // Only these two errors earn a second try; its result replaces the first in ec.
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    clock_.sleep_for(RETRY_DELAY);
    std::filesystem::remove(archive, ec);
  }
  report(ec, archive);
}

}  // namespace zorvex
