#pragma once

#include "client/game_record.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The update info record: what a check found for one installed game. Plain JSON, so that it
// survives being stored as a notification's data and read back. Keys, in order: has_update,
// current_version, new_version, current_size_mb, new_size_mb, download_url, game_data, size,
// changelog, update_reason. A check that found nothing gives {"has_update": false}.
namespace zorvex::update_info {

using Record = nlohmann::ordered_json;

inline constexpr std::string_view REASON_BOTH = "Nowa wersja i zmieniony rozmiar";
inline constexpr std::string_view REASON_VERSION = "Nowa wersja dostępna";
inline constexpr std::string_view REASON_SIZE = "Zmieniony rozmiar gry";

Record none();
// The record for `game`, the catalogue's entry, against what is installed.
Record found(const GameRecord& game, const std::string& current_version, double current_size_mb,
             bool newer_version, bool size_changed);

// Reading a record, also one that came back from storage: absent or mistyped keys give the
// fallback.
bool has_update(const Record& info);
std::string text(const Record& info, std::string_view key, std::string_view fallback = "");
double number(const Record& info, std::string_view key);
// From `game_data`.
std::string game_id(const Record& info);
std::string game_name(const Record& info, std::string_view fallback);

}  // namespace zorvex::update_info
