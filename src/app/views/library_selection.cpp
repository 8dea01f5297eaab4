#include "app/views/library_selection.h"

#include "core/background_release.h"
#include "storage/database.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace zorvex {
namespace {

constexpr std::string_view DEFAULT_INSTALLED_VERSION = "1.0";

bool folder_exists(const std::optional<std::string>& path) {
  std::error_code error;
  return path && !path->empty() && std::filesystem::is_directory(*path, error);
}

// The value kept for the entry at `place` in a list sorted by place; null when there is none.
template <typename Value>
const Value* kept_for(const std::vector<std::pair<std::uint32_t, Value>>& values,
                      std::uint32_t place) {
  const auto found =
      std::lower_bound(values.begin(), values.end(), place,
                       [](const auto& value, std::uint32_t wanted) { return value.first < wanted; });
  return found != values.end() && found->first == place ? &found->second : nullptr;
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
    if (!whole) return;
    if (filter == LibraryFilter::favorites)
      for (std::string& game_id : sources.db.get_favorites())
        favourites_.insert(std::move(game_id));
    // Without a filter nearly every entry is a card: one allocation of the right size.
    if (filter == LibraryFilter::all) {
      answer_.entries_.reserve(answer_.list_->size());
      answer_.installed_.reserve(answer_.list_->size());
      answer_.download_paused_.reserve(answer_.list_->size());
    }
    // The rows themselves, sorted, rather than a tree of copies: a library of a hundred
    // thousand games may have ten thousand of them.
    installed_ = sources.db.get_installed_games();
    std::sort(installed_.begin(), installed_.end(), by_game_id);
  }

  // The cards of the entries before `end`, until there are `limit` of them.
  void choose(std::size_t end, std::size_t limit) {
    const std::vector<LibraryEntry>& entries = *answer_.list_;
    end = std::min(end, entries.size());
    for (std::size_t index = 0; index < end && answer_.entries_.size() < limit; ++index)
      choose_entry(static_cast<std::uint32_t>(index), entries[index]);
  }

  // The answer, its folders and update records made again in one place each once the installed
  // games' rows are gone: made among those rows, they would keep the pages of the rows in use.
  LibraryAnswer take() {
    installed_ = {};
    answer_.local_paths_ = decltype(answer_.local_paths_)(answer_.local_paths_.begin(),
                                                          answer_.local_paths_.end());
    answer_.updates_ = decltype(answer_.updates_)(answer_.updates_.begin(), answer_.updates_.end());
    return std::move(answer_);
  }

 private:
  void choose_entry(std::uint32_t index, const LibraryEntry& entry) {
    const std::string& game_id = entry.game_id;
    const InstalledGame* local = installed_row(game_id);
    std::optional<std::string> local_path;
    if (local) local_path = local->install_path;
    if (!kept(entry, local_path)) return;
    if (!record_of(entry, sources_.catalogue)) return;

    const bool installed = entry.installed || folder_exists(local_path);
    answer_.entries_.push_back(index);
    answer_.installed_.push_back(installed);
    answer_.download_paused_.push_back(
        !installed && sources_.is_download_paused && sources_.is_download_paused(game_id));
    // A card shows the server's path when there is no local one: the same path need not be kept.
    if (local_path && *local_path != entry.install_path)
      answer_.local_paths_.emplace_back(index, std::move(*local_path));
    if (installed && sources_.check_game_updates) {
      if (local) {
        nlohmann::ordered_json answer = sources_.check_game_updates(
            game_id,
            local->version.empty() ? std::string(DEFAULT_INSTALLED_VERSION) : local->version);
        const auto flag = answer.is_object() ? answer.find("has_update") : answer.end();
        if (flag != answer.end() && flag->is_boolean() && flag->get<bool>())
          answer_.updates_.emplace_back(index, std::move(answer));
      }
    }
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

  static bool by_game_id(const InstalledGame& first, const InstalledGame& second) {
    return first.game_id < second.game_id;
  }

  // The game's row of the installed games; null when the database has none.
  const InstalledGame* installed_row(const std::string& game_id) {
    if (!whole_) {
      asked_ = sources_.db.get_installed_game(game_id);
      return asked_ ? &*asked_ : nullptr;
    }
    const auto found = std::lower_bound(
        installed_.begin(), installed_.end(), game_id,
        [](const InstalledGame& row, const std::string& wanted) { return row.game_id < wanted; });
    return found != installed_.end() && found->game_id == game_id ? &*found : nullptr;
  }

  LibraryFilter filter_;
  const LibrarySources& sources_;
  bool whole_;
  std::set<std::string, std::less<>> favourites_;
  std::vector<InstalledGame> installed_;  // the whole library's, by game id
  std::optional<InstalledGame> asked_;    // the row a first screenful asked for
  LibraryAnswer answer_;
};

LibraryItem LibraryAnswer::item(std::size_t index) const {
  const std::uint32_t place = entries_.at(index);
  const LibraryEntry& entry = (*list_)[place];
  LibraryItem item;
  item.game = record_of(entry, catalogue_);
  item.installed = installed_[index];
  const std::string* local = kept_for(local_paths_, place);
  item.install_path = local ? *local : entry.install_path;
  if (const nlohmann::ordered_json* update = kept_for(updates_, place)) {
    item.has_update = true;
    item.update_info = *update;
  }
  item.download_paused = download_paused_[index];
  return item;
}

LibraryAnswer library_answer(LibraryList list, LibraryFilter filter,
                             const LibrarySources& sources) {
  LibraryAnswer answer;
  {
    const std::size_t count = list->size();
    LibraryChooser chooser(std::move(list), filter, sources, true);
    chooser.choose(count, count);
    answer = chooser.take();
  }
  // The installed games' rows are gone with the chooser; at a hundred thousand games they were
  // megabytes.
  give_back_freed_memory();
  return answer;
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
