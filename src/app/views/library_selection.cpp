#include "app/views/library_selection.h"

#include "app/views/game_library.h"
#include "storage/database.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace zorvex {
namespace {

constexpr std::string_view DEFAULT_INSTALLED_VERSION = "1.0";

bool kept_by(LibraryFilter filter, const LibraryEntry& entry, const std::string& game_id,
             const std::optional<std::string>& local_path, Database& db) {
  switch (filter) {
    case LibraryFilter::all:
      return true;
    case LibraryFilter::installed:
      return entry_installed(entry) || local_path.has_value();
    case LibraryFilter::not_installed:
      return !(entry_installed(entry) || local_path.has_value());
    case LibraryFilter::favorites:
      return db.is_favorite(game_id);
  }
  return true;
}

bool folder_exists(const std::optional<std::string>& path) {
  std::error_code error;
  return path && !path->empty() && std::filesystem::is_directory(*path, error);
}

GamePtr record_of(const LibraryEntry& entry, const std::string& game_id,
                  const CataloguePtr& catalogue) {
  if (GamePtr details = entry_details(entry)) return details;
  return catalogue ? catalogue->find(game_id) : nullptr;
}

}  // namespace

std::vector<LibraryItem> library_items(const std::vector<LibraryEntry>& entries,
                                       LibraryFilter filter, const LibrarySources& sources) {
  std::vector<LibraryItem> items;
  for (const LibraryEntry& entry : entries) {
    const std::string game_id = entry_game_id(entry);
    const std::optional<std::string> local_path = sources.library.get_local_install_path(game_id);
    if (!kept_by(filter, entry, game_id, local_path, sources.db)) continue;
    GamePtr game = record_of(entry, game_id, sources.catalogue);
    if (!game) continue;

    LibraryItem item;
    item.game = std::move(game);
    item.installed = entry_installed(entry) || folder_exists(local_path);
    item.install_path = local_path.value_or(entry_install_path(entry));
    item.download_paused =
        !item.installed && sources.is_download_paused && sources.is_download_paused(game_id);
    if (item.installed && sources.check_game_updates) {
      if (const auto row = sources.db.get_installed_game(game_id)) {
        const std::string version =
            row->version.empty() ? std::string(DEFAULT_INSTALLED_VERSION) : row->version;
        nlohmann::ordered_json answer = sources.check_game_updates(game_id, version);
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
