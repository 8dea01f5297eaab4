/*
 * Finds the installed games that need an update by comparing their versions and recorded folder
 * sizes with the catalogue. A full run reads the installed_games table, looks each game up and
 * passes it to check_game_updates, which fills in a missing size record before it compares. lock_
 * guards just the checking_ flag, so the slow work runs without it and is_checking can answer
 * meanwhile.
 */
#include "updates/game_update_checker.h"

#include "core/console.h"
#include "core/folder_size.h"
#include "install/game_id.h"

#include <charconv>
#include <exception>

namespace zorvex {
namespace {

constexpr std::string_view DEFAULT_VERSION = "1.0";

// The dotted parts as whole numbers; empty when any part is not one.
std::optional<std::vector<long long>> version_parts(std::string_view version) {
  std::vector<long long> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = std::min(version.find('.', start), version.size());
    const std::string_view piece = version.substr(start, dot - start);
    long long value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A trailing or doubled dot gives an empty piece, "1.2b" leaves a character unread, and a
    // number too large for long long sets ec; each makes the whole version non-numeric.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == version.size()) return parts;
    start = dot + 1;
  }
}

// Clears the in-progress mark however the run ends.
class CheckingMark {
 public:
  CheckingMark(std::mutex& lock, bool& checking) : lock_(lock), checking_(checking) {}
  ~CheckingMark() {
    std::lock_guard guard(lock_);
    checking_ = false;
  }
  CheckingMark(const CheckingMark&) = delete;
  CheckingMark& operator=(const CheckingMark&) = delete;

 private:
  std::mutex& lock_;
  bool& checking_;
};

}  // namespace

GameUpdateChecker::GameUpdateChecker(Options options)
    : options_(std::move(options)), db_(options_.paths.db_path) {}

bool GameUpdateChecker::_is_newer_version(std::string_view server_ver, std::string_view local_ver) {
  auto server = version_parts(server_ver);
  auto local = version_parts(local_ver);
  // Without numbers there is no order to go by: "1.2b" against "1.2" is true both ways round.
  if (!server || !local) return server_ver != local_ver;
  const std::size_t length = std::max(server->size(), local->size());
  // Padding makes "1.2" equal to "1.2.0"; "1.10" beats "1.9" because 10 > 9 as numbers.
  server->resize(length, 0);
  local->resize(length, 0);
  for (std::size_t i = 0; i < length; ++i)
    if ((*server)[i] != (*local)[i]) return (*server)[i] > (*local)[i];
  return false;
}

std::optional<update_info::Record> GameUpdateChecker::check_game_updates(
    const std::string& game_id, const std::string& current_version, GamePtr game_data) {
  try {
    if (!game_data && options_.get_game) game_data = options_.get_game(game_id);
    if (!game_data) return std::nullopt;
    const GameRecord& game = *game_data;
    // Comes before the comparison, so a folder measured now is set against the catalogue's size in
    // this same check.
    record_size_if_unknown(game_id, game, current_version);

    GameSizeTracker& sizes = *options_.size_tracker;
    const bool newer =
        _is_newer_version(game.text("version", DEFAULT_VERSION), current_version);
    const bool size_changed = sizes.check_size_changed(game_id, game.number("size_mb", 0));
    // none() says that the game was checked and is current; an empty optional says that it could
    // not be checked.
    if (!newer && !size_changed) return update_info::none();
    return update_info::found(game, current_version, sizes.get_local_size_mb(game_id), newer,
                              size_changed);
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd sprawdzania {}: {}", game_id, e.what());
    return std::nullopt;
  }
}

void GameUpdateChecker::record_size_if_unknown(const std::string& game_id, const GameRecord& game,
                                               const std::string& version) {
  GameSizeTracker& sizes = *options_.size_tracker;
  // The id becomes a folder name under games_dir below, so it must be a plain file name.
  if (sizes.get_local_size_mb(game_id) > 0 || !is_plain_file_name(game_id)) return;
  std::filesystem::path folder = options_.paths.games_dir / game_id;
  if (const auto installed = db_.get_installed_game(game_id);
      installed && !installed->install_path.empty())
    folder = installed->install_path;
  const std::uintmax_t bytes = folder_size_bytes(folder);
  // A folder measured as 0 leaves no record, so a later check measures it again.
  if (bytes == 0) return;
  sizes.save_game_size(game_id, game.text("name", game_id), folder, version,
                       static_cast<double>(bytes) / BYTES_PER_MIB);
}

std::vector<std::pair<std::string, std::string>> GameUpdateChecker::installed_games() {
  std::vector<std::pair<std::string, std::string>> games;
  try {
    for (const DbRow& row : db_._execute("SELECT game_id, version FROM installed_games").rows) {
      std::string version = row.text("version");
      games.emplace_back(row.text("game_id"),
                         version.empty() ? std::string(DEFAULT_VERSION) : std::move(version));
    }
  } catch (const std::exception& e) {
    console::print("⚠️ Błąd odczytu bazy: {}", e.what());
  }
  return games;
}

std::vector<update_info::Record> GameUpdateChecker::check_all_installed_games(
    const ProgressCallback& progress) {
  {
    std::lock_guard lock(lock_);
    if (checking_) return {};
    checking_ = true;
  }
  // Made only after the refusal above, so a call turned away does not clear the flag of the run in
  // progress, and outside the locked block, because its destructor takes lock_ itself.
  const CheckingMark mark(lock_, checking_);
  std::vector<update_info::Record> updates;
  try {
    const auto games = installed_games();
    const int total = static_cast<int>(games.size());
    int current = 0;
    for (const auto& [game_id, version] : games) {
      ++current;
      // Reported before the lookup, so the count reaches total even when games unknown to the
      // catalogue are skipped.
      if (progress) progress(current, total, game_id);
      const GamePtr game = options_.get_game ? options_.get_game(game_id) : nullptr;
      if (!game) continue;
      auto info = check_game_updates(game_id, version, game);
      if (info && update_info::has_update(*info)) updates.push_back(std::move(*info));
    }
  } catch (const std::exception& e) {
    // An exception from the lookup or the progress callback ends the loop, but the updates found
    // so far are still returned.
    console::print("❌ Błąd sprawdzania: {}", e.what());
  }
  return updates;
}

bool GameUpdateChecker::is_checking() const {
  std::lock_guard lock(lock_);
  return checking_;
}

}  // namespace zorvex
