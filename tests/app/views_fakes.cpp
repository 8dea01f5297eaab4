/*
 * Stands in for the game library that the views and actions use, with answers set by the test and
 * calls recorded for it. The list of entries is never changed in place: each change copies it,
 * edits the copy and swaps the pointer under the mutex, so a list already handed out keeps its
 * contents. Running games and launches are kept without the lock.
 */
#include "views_fakes.h"

#include <memory>

namespace zorvex::testing {

GamePtr game_record(nlohmann::ordered_json server_entry) {
  return std::make_shared<const GameRecord>(GameRecord::normalised(server_entry));
}

std::vector<LibraryEntry> library_entries(const std::vector<nlohmann::ordered_json>& objects) {
  std::vector<LibraryEntry> entries;
  for (const auto& object : objects) entries.push_back(library_entry(object));
  return entries;
}

LibraryList FakeGameLibrary::get_server_library() {
  ++library_calls;
  std::lock_guard lock(mutex_);
  return entries_;
}

std::pair<bool, nlohmann::ordered_json> FakeGameLibrary::add_to_library_server(
    std::string_view game_id) {
  std::lock_guard lock(mutex_);
  auto entries = std::make_shared<std::vector<LibraryEntry>>(*entries_);
  // Only the id is set; the other fields of the new entry keep their defaults.
  entries->push_back({.game_id = std::string(game_id)});
  entries_ = std::move(entries);
  return {true, {{"success", true}}};
}

LibraryList FakeGameLibrary::fetch_server_library() {
  // Returns before get_server_library(), so an unreadable library does not add to library_calls.
  if (unreadable) return nullptr;
  return get_server_library();
}

bool FakeGameLibrary::remove_from_library_server(std::string_view game_id) {
  std::lock_guard lock(mutex_);
  // Recorded before the answer is decided, so a refused removal shows up here as well.
  removed.emplace_back(game_id);
  if (!remove_answer) return false;
  auto entries = std::make_shared<std::vector<LibraryEntry>>(*entries_);
  std::erase_if(*entries, [&](const LibraryEntry& entry) { return entry.game_id == game_id; });
  entries_ = std::move(entries);
  return true;
}

bool FakeGameLibrary::update_install_status(std::string_view game_id, bool installed) {
  std::lock_guard lock(mutex_);
  install_reports.emplace_back(std::string(game_id), installed);
  return true;
}

std::optional<std::string> FakeGameLibrary::get_local_install_path(std::string_view game_id) {
  std::lock_guard lock(mutex_);
  // The map's std::less<> comparator allows a lookup by string_view without making a string.
  const auto found = local_paths_.find(game_id);
  if (found == local_paths_.end()) return std::nullopt;
  return found->second;
}

bool FakeGameLibrary::is_game_running(std::string_view game_id) {
  return running.contains(std::string(game_id));
}

std::pair<bool, std::string> FakeGameLibrary::launch_game(
    std::string_view game_id, const std::filesystem::path& install_path) {
  launches.push_back({std::string(game_id), install_path});
  // Only a successful launch counts as running, and it stays so until the test clears it.
  if (launch_answer.first) running.insert(std::string(game_id));
  return launch_answer;
}

void FakeGameLibrary::set_entries(const std::vector<nlohmann::ordered_json>& objects) {
  // Built before the lock is taken, so that only the pointer swap happens under it.
  auto entries = std::make_shared<const std::vector<LibraryEntry>>(library_entries(objects));
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
}

void FakeGameLibrary::set_local_path(const std::string& game_id, std::string path) {
  std::lock_guard lock(mutex_);
  local_paths_[game_id] = std::move(path);
}

}  // namespace zorvex::testing
