#include "app/views/library_selection.h"

#include "app/views/game_library.h"
#include "storage/database.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace zorvex {
namespace {

constexpr std::string_view DEFAULT_INSTALLED_VERSION = "1.0";

using ByGameId = std::map<std::string, std::string, std::less<>>;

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

// Fills an answer entry by entry. What the local database knows is read in one statement per
// table for the whole library, or asked game by game for the few entries of a first screenful.
class LibraryChooser {
 public:
  LibraryChooser(LibraryList list, LibraryFilter filter, const LibrarySources& sources,
                 bool whole)
      : filter_(filter), sources_(sources), whole_(whole),
        answer_(std::move(list), sources.catalogue) {
    if (filter == LibraryFilter::favorites && whole)
      for (std::string& game_id : sources.db.get_favorites())
        favourites_.insert(std::move(game_id));
    if (!whole) return;
    // Without a filter nearly every entry is a card: one allocation of the right size.
    if (filter == LibraryFilter::all) answer_.cards_.reserve(answer_.list_->size());
    answer_.local_paths_ = sources.library.get_local_install_paths();
    if (sources.check_game_updates)
      for (InstalledGame& row : sources.db.get_installed_games())
        versions_.emplace(std::move(row.game_id), std::move(row.version));
  }

  // The cards of the entries before `end`, until there are `limit` of them.
  void choose(std::size_t end, std::size_t limit) {
    const std::vector<LibraryEntry>& entries = *answer_.list_;
    end = std::min(end, entries.size());
    for (std::size_t index = 0; index < end && answer_.cards_.size() < limit; ++index)
      choose_entry(static_cast<std::uint32_t>(index), entries[index]);
  }

  LibraryAnswer take() { return std::move(answer_); }

 private:
  void choose_entry(std::uint32_t index, const LibraryEntry& entry) {
    const std::string& game_id = entry.game_id;
    const std::optional<std::string> local_path = local_path_of(game_id);
    if (!kept(entry, local_path)) return;
    if (!record_of(entry, sources_.catalogue)) return;

    LibraryAnswer::Card card{.entry = index};
    card.installed = entry.installed || folder_exists(local_path);
    card.download_paused =
        !card.installed && sources_.is_download_paused && sources_.is_download_paused(game_id);
    if (card.installed && sources_.check_game_updates) {
      if (const auto version = version_of(game_id)) {
        nlohmann::ordered_json answer = sources_.check_game_updates(
            game_id, version->empty() ? std::string(DEFAULT_INSTALLED_VERSION) : *version);
        const auto flag = answer.is_object() ? answer.find("has_update") : answer.end();
        if (flag != answer.end() && flag->is_boolean() && flag->get<bool>())
          answer_.updates_.emplace(index, std::move(answer));
      }
    }
    answer_.cards_.push_back(card);
  }

  bool kept(const LibraryEntry& entry, const std::optional<std::string>& local_path) {
    switch (filter_) {
      case LibraryFilter::all:
        return true;
      case LibraryFilter::installed:
        return entry.installed || local_path.has_value();
      case LibraryFilter::not_installed:
        return !(entry.installed || local_path.has_value());
      case LibraryFilter::favorites:
        return whole_ ? favourites_.contains(entry.game_id)
                      : sources_.db.is_favorite(entry.game_id);
    }
    return true;
  }

  std::optional<std::string> local_path_of(const std::string& game_id) {
    if (whole_) return found_in(answer_.local_paths_, game_id);
    std::optional<std::string> path = sources_.library.get_local_install_path(game_id);
    if (path) answer_.local_paths_.insert_or_assign(game_id, *path);
    return path;
  }

  std::optional<std::string> version_of(const std::string& game_id) {
    if (whole_) return found_in(versions_, game_id);
    const std::optional<InstalledGame> row = sources_.db.get_installed_game(game_id);
    return row ? std::optional(row->version) : std::nullopt;
  }

  LibraryFilter filter_;
  const LibrarySources& sources_;
  bool whole_;
  std::set<std::string, std::less<>> favourites_;
  ByGameId versions_;
  LibraryAnswer answer_;
};

LibraryItem LibraryAnswer::item(std::size_t index) const {
  const Card& card = cards_.at(index);
  const LibraryEntry& entry = (*list_)[card.entry];
  LibraryItem item;
  item.game = record_of(entry, catalogue_);
  item.installed = card.installed;
  item.install_path = found_in(local_paths_, entry.game_id).value_or(entry.install_path);
  if (const auto update = updates_.find(card.entry); update != updates_.end()) {
    item.has_update = true;
    item.update_info = update->second;
  }
  item.download_paused = card.download_paused;
  return item;
}

LibraryAnswer library_answer(LibraryList list, LibraryFilter filter,
                             const LibrarySources& sources) {
  const std::size_t count = list->size();
  LibraryChooser chooser(std::move(list), filter, sources, true);
  chooser.choose(count, count);
  return chooser.take();
}

std::optional<LibraryAnswer> library_first_screen(LibraryList list, LibraryFilter filter,
                                                  const LibrarySources& sources,
                                                  std::size_t cards) {
  LibraryChooser chooser(std::move(list), filter, sources, false);
  chooser.choose(FIRST_SCREEN_READ, cards);
  LibraryAnswer answer = chooser.take();
  if (answer.empty()) return std::nullopt;
  return answer;
}

}  // namespace zorvex
