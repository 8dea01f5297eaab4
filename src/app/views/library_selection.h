#pragma once

#include "app/views/update_check.h"
#include "client/game_record.h"
#include "client/library_entry.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvex {

class Database;

enum class LibraryFilter { all, installed, not_installed, favorites };

struct LibraryFilterChoice {
  LibraryFilter filter;
  std::string_view label;
};

// The library's filter control, in its order.
inline constexpr std::array<LibraryFilterChoice, 4> LIBRARY_FILTERS = {{
    {LibraryFilter::all, "Wszystkie"},
    {LibraryFilter::installed, "Zainstalowane"},
    {LibraryFilter::not_installed, "Niezainstalowane"},
    {LibraryFilter::favorites, "Ulubione"},
}};

// One library card as the view shows it.
struct LibraryItem {
  GamePtr game;
  bool installed = false;
  std::string install_path;  // the local install folder, else the server's installPath
  bool has_update = false;
  nlohmann::ordered_json update_info;  // null without an update
  bool download_paused = false;        // not installed, and its download waits to be resumed
};

struct LibrarySources {
  Database& db;  // the installed games and favourites
  CataloguePtr catalogue;          // the records of entries that come without gameDetails
  UpdateCheck check_game_updates;  // empty: no update is looked for
  std::function<bool(const std::string& game_id)> is_download_paused;  // empty: none is
};

// The library's cards for one filter, in the library's order. A card is its entry's place in
// the list and two bits, not a record or a copy of its texts; only the cards with a local folder
// or an update keep more: a library of a hundred thousand games answers in about half a megabyte
// and one path an installed game, and each card is put together when it is shown.
class LibraryAnswer {
 public:
  // No cards.
  LibraryAnswer() = default;
  LibraryAnswer(LibraryList list, CataloguePtr catalogue)
      : list_(std::move(list)), catalogue_(std::move(catalogue)) {}

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  LibraryItem item(std::size_t index) const;

 private:
  friend class LibraryChooser;

  LibraryList list_;
  CataloguePtr catalogue_;               // the one whose records the cards show
  std::vector<std::uint32_t> entries_;   // card i shows (*list_)[entries_[i]]; ascending
  std::vector<bool> installed_;          // by card
  std::vector<bool> download_paused_;    // by card
  // By entry, ascending: the local folder of the cards that have one.
  std::vector<std::pair<std::uint32_t, std::string>> local_paths_;
  // By entry, ascending: the update records of the cards that have one.
  std::vector<std::pair<std::uint32_t, nlohmann::ordered_json>> updates_;
};

// The library's cards for the chosen filter. "Zainstalowane" keeps the entries the server calls
// installed or the local database has a row (a folder) for; a card counts as installed when the server
// says so or that folder exists on disk. Installed games the local database has a row for are
// asked about updates. Entries without a record are left out. Blocking (database, disk and
// update checks); throws what the database throws.
//
// The whole library asks the database once for every game, and hands the memory of those rows
// back to the system when it is done. Its first screenful asks it game by
// game about the first entries only, so that it costs the same in a library of any size: at
// most `cards` cards, from at most FIRST_SCREEN_READ entries; nothing when none of those is
// kept (an empty first screen says nothing of the whole).
LibraryAnswer library_answer(LibraryList list, LibraryFilter filter,
                             const LibrarySources& sources);
inline constexpr std::size_t FIRST_SCREEN_READ = 256;
std::optional<LibraryAnswer> library_first_screen(LibraryList list, LibraryFilter filter,
                                                  const LibrarySources& sources,
                                                  std::size_t cards);

}  // namespace zorvex
