#include "app/views/library_selection.h"

#include "app/views/game_library.h"
#include "storage/database.h"

#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <system_error>

namespace zorvex {
namespace {

constexpr std::string_view DEFAULT_INSTALLED_VERSION = "1.0";

using ByGameId = std::map<std::string, std::string, std::less<>>;

bool kept_by(LibraryFilter filter, const LibraryEntry& entry, const std::string& game_id,
             const std::optional<std::string>& local_path,
             const std::set<std::string, std::less<>>& favourites) {
  switch (filter) {
    case LibraryFilter::all:
      return true;
    case LibraryFilter::installed:
      return entry.installed || local_path.has_value();
    case LibraryFilter::not_installed:
      return !(entry.installed || local_path.has_value());
    case LibraryFilter::favorites:
      return favourites.contains(game_id);
  }
  return true;
}

std::optional<std::string> found_in(const ByGameId& values, std::string_view game_id) {
  const auto found = values.find(game_id);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

bool folder_exists(const std::optional<std::string>& path) {
  std::error_code error;
  return path && !path->empty() && std::filesystem::is_directory(*path, error);
}

GamePtr record_of(const LibraryEntry& entry, const CataloguePtr& catalogue) {
  if (entry.details) return entry.details;
  return catalogue ? catalogue->find(entry.game_id) : nullptr;
}

}  // namespace

std::vector<LibraryItem> library_items(const std::vector<LibraryEntry>& entries,
                                       LibraryFilter filter, const LibrarySources& sources) {
  // The database is asked once for the whole library, not once an entry: a hundred thousand
  // games are a few statements, not a few hundred thousand.
  const ByGameId local_paths = sources.library.get_local_install_paths();
  std::set<std::string, std::less<>> favourites;
  if (filter == LibraryFilter::favorites)
    for (std::string& game_id : sources.db.get_favorites()) favourites.insert(std::move(game_id));
  ByGameId installed_versions;
  if (sources.check_game_updates)
    for (InstalledGame& row : sources.db.get_installed_games())
      installed_versions.emplace(std::move(row.game_id), std::move(row.version));

  std::vector<LibraryItem> items;
  for (const LibraryEntry& entry : entries) {
    const std::string& game_id = entry.game_id;
    const std::optional<std::string> local_path = found_in(local_paths, game_id);
    if (!kept_by(filter, entry, game_id, local_path, favourites)) continue;
    GamePtr game = record_of(entry, sources.catalogue);
    if (!game) continue;

    LibraryItem item;
    item.game = std::move(game);
    item.installed = entry.installed || folder_exists(local_path);
    item.install_path = local_path.value_or(entry.install_path);
    item.download_paused =
        !item.installed && sources.is_download_paused && sources.is_download_paused(game_id);
    if (item.installed && sources.check_game_updates) {
      if (const auto version = found_in(installed_versions, game_id)) {
        nlohmann::ordered_json answer = sources.check_game_updates(
            game_id, version->empty() ? std::string(DEFAULT_INSTALLED_VERSION) : *version);
        const auto flag = answer.is_object() ? answer.find("has_update") : answer.end();
        if (flag != answer.end() && flag->is_boolean() && flag->get<bool>()) {
          item.has_update = true;
          item.update_info = std::move(answer);
        }
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace zorvex
