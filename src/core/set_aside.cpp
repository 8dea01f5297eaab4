/*
 * Frees a file's name by renaming the file within its own folder, then gives its companions
 * matching names. The main file goes first: if that fails, the companions stay untouched and the
 * caller gets the error. Once it has moved, trouble with a companion no longer changes the result.
 */
#include "core/set_aside.h"

#include "core/os_error.h"

#include <fmt/format.h>

#include <ctime>
#include <system_error>

namespace zorvex {
namespace {

std::string date_stamp(SystemTime now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::filesystem::path with_suffix(std::filesystem::path path, std::string_view suffix) {
  // += extends the last name, where / would add a path element: "launcher.db" and "-wal" give
  // "launcher.db-wal".
  path += std::string(suffix);
  return path;
}

// "SYS-BIC.damaged-20250301-140509.json", or with "-2", "-3"... when that name is taken.
std::filesystem::path free_dated_name(const std::filesystem::path& file, SystemTime now) {
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  const std::string stamp = date_stamp(now);
  std::error_code ec;
  // Files set aside within the same second share a stamp, so the counter tells them apart; the
  // first goes without one.
  for (int n = 1;; ++n) {
    const std::string counter = n == 1 ? "" : fmt::format("-{}", n);
    auto candidate = file.parent_path() / fmt::format("{}.damaged-{}{}{}", stem, stamp, counter, extension);
    // symlink_status does not follow links, so a dangling link also counts as a taken name; the
    // rename would otherwise replace it.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  }
}

}  // namespace

SetAside set_aside_damaged(const std::filesystem::path& file, SystemTime now,
                           std::initializer_list<std::string_view> companions) {
  SetAside result;
  result.moved_to = free_dated_name(file, now);
  std::error_code ec;
  std::filesystem::rename(file, result.moved_to, ec);
  if (ec) {
    result.error = fmt::format("nie można przenieść pliku {}: {}", file.string(), os_error_text(ec.value()));
    return result;
  }
  for (const std::string_view suffix : companions) {
    const auto companion = with_suffix(file, suffix);
    if (!std::filesystem::exists(std::filesystem::symlink_status(companion, ec))) continue;
    // The suffix follows the new name's extension, so "launcher.db-wal" becomes
    // "launcher.damaged-20250301-140509.db-wal" and still pairs with the moved database.
    std::filesystem::rename(companion, with_suffix(result.moved_to, suffix), ec);
    // A companion left behind would be read as part of the fresh file (a write-ahead log would be
    // replayed into a new database): better gone than there.
    if (ec) std::filesystem::remove(companion, ec);
  }
  result.ok = true;
  return result;
}

}  // namespace zorvex
