#pragma once

#include "client/game_record.h"

#include <nlohmann/json.hpp>

#include <string>

namespace zorvex {

// One element of the user's server library: the server's object with `gameId`, `installed`,
// `installPath` and, when the server includes it, `gameDetails`.
using LibraryEntry = nlohmann::ordered_json;

// The text form of `gameId` ("7" for the number 7); empty when there is none.
std::string entry_game_id(const LibraryEntry& entry);
// The installation status the server last heard of.
bool entry_installed(const LibraryEntry& entry);
// `installPath`, empty when null or absent.
std::string entry_install_path(const LibraryEntry& entry);
// The record in `gameDetails` with its defaults filled in; null when the entry has none.
GamePtr entry_details(const LibraryEntry& entry);

}  // namespace zorvex
