#pragma once

#include "client/library_entry.h"
#include "app/views/update_check.h"
#include "client/game_record.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

class Database;
class GameLibrary;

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

// One library card as the view builds it.
struct LibraryItem {
  GamePtr game;
  bool installed = false;
  std::string install_path;  // the local install folder, else the server's installPath
  bool has_update = false;
  nlohmann::ordered_json update_info;  // null without an update
  bool download_paused = false;        // not installed, and its download waits to be resumed
};

struct LibrarySources {
  GameLibrary& library;
  Database& db;
  CataloguePtr catalogue;          // the records of entries that come without gameDetails
  UpdateCheck check_game_updates;  // empty: no update is looked for
  std::function<bool(const std::string& game_id)> is_download_paused;  // empty: none is
};

// The library's cards in the library's order, for the chosen filter. "Zainstalowane" keeps the
// entries the server calls installed or the local database has a folder for; a card counts as
// installed when the server says so or that folder exists on disk. Installed games the local
// database has a row for are asked about updates. Entries without a record are left out.
// Blocking (database and update checks); throws what the database throws.
std::vector<LibraryItem> library_items(const std::vector<LibraryEntry>& entries,
                                       LibraryFilter filter, const LibrarySources& sources);

}  // namespace zorvex
