#pragma once

#include "client/game_record.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace zorvex {

// One game of the user's server library, read from the server's object (`gameId`, `installed`,
// `installPath`, optional `gameDetails`) once, when its answer arrives.
struct LibraryEntry {
  std::string game_id;       // the text form of `gameId` ("7" for the number 7); empty without one
  bool installed = false;    // the installation status the server last heard of
  std::string install_path;  // `installPath`; empty when null or absent
  GamePtr details;           // `gameDetails` with its defaults filled in; null without them

  // Details compare by content: two answers of the same library are equal.
  bool operator==(const LibraryEntry& other) const;
};

// The user's library as one answer made it. Never changed once made: a refresh makes a new
// list, so views and workers that hold the old one keep reading it safely and no caller copies
// a hundred thousand entries to keep its own.
using LibraryList = std::shared_ptr<const std::vector<LibraryEntry>>;

// The entry of a server object; anything but an object gives an entry without a game.
LibraryEntry library_entry(const nlohmann::ordered_json& object);
// The objects of a server answer (or a stored one), in order; anything that is not an object is
// left out.
LibraryList library_list(const nlohmann::ordered_json& array);
// The list in the server's form, as it is stored for offline use.
nlohmann::ordered_json library_json(const std::vector<LibraryEntry>& entries);

}  // namespace zorvex
